# Front door to the CMake presets. `make run` builds and runs the benchmark,
# `make test` builds and runs every test.

PRESET ?= release
BUILD_DIR := build/$(PRESET)
BUILD_PACKAGES := g++ cmake make libgtest-dev

.PHONY: all build run test clean windows

all: build

build:
	@scripts/need-packages $(BUILD_PACKAGES)
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --parallel

# Threads are bound to processors unless OMP_PROC_BIND says otherwise: an
# unbound worker can start on the master's core and stall a short region.
run: build
	@mkdir -p results
	cd results && OMP_PROC_BIND="$${OMP_PROC_BIND-true}" "$(CURDIR)/$(BUILD_DIR)/omp-speedup" </dev/null
	@echo "Results: $(CURDIR)/results/out_vector.csv and $(CURDIR)/results/out_pi.csv"

test: build
	ctest --preset $(PRESET)

clean:
	rm -rf build

# `make windows` cross-builds for 32- and 64-bit Windows and runs the tests of
# each under wine. The .exe files land in build/windows-<architecture>/.
WINDOWS_ARCHITECTURES := i686 x86_64
WINDOWS_PACKAGES := cmake make googletest g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
	wine wine64 wine32:i386

windows: $(addprefix windows-,$(WINDOWS_ARCHITECTURES))

windows-%:
	@scripts/need-packages $(WINDOWS_PACKAGES)
	cmake --preset $@
	cmake --build --preset $@ --parallel 2
	scripts/test-under-wine $@
