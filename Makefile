# Front door to the CMake presets. `make run` builds and runs the benchmark,
# `make test` builds and runs every test.

PRESET ?= release
BUILD_DIR := build/$(PRESET)
BUILD_PACKAGES := g++ cmake make libgtest-dev

.PHONY: all build run test clean

all: build

build:
	@scripts/need-packages $(BUILD_PACKAGES)
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) --parallel

# Threads are bound to processors unless OMP_PROC_BIND says otherwise: an
# unbound worker can start on the master's core and stall a short region.
# The charts need gnuplot; without it the report still prints its summary.
run: build
	@scripts/need-packages gnuplot-nox || true
	@mkdir -p results
	cd results && OMP_PROC_BIND="$${OMP_PROC_BIND-true}" "$(CURDIR)/$(BUILD_DIR)/omp-speedup" </dev/null
	@echo "Results: $(CURDIR)/results/out_vector.csv and $(CURDIR)/results/out_pi.csv"
	$(BUILD_DIR)/omp-speedup-report results

test: build
	ctest --preset $(PRESET)

clean:
	rm -rf build
