# Front door to the CMake presets. `make run` builds and runs the benchmark,
# `make test` builds and runs every test. Each command builds only the programs
# it runs; `make build` and `make test` build everything, the tests included.

PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages each preset needs beyond the compiler, CMake and GoogleTest.
BUILD_PACKAGES := g++ cmake make libgtest-dev
PACKAGES_clang := clang libomp-dev

.PHONY: all configure build run run-mpi test sanitize clang valgrind clean windows stability \
	kernel-bench package windows-zip noise-trial coverage docs-images

all: build

configure:
	@tools/need-packages $(BUILD_PACKAGES) $(PACKAGES_$(PRESET))
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) --parallel $(JOBS)

# Builds only the targets named in $(1).
build_targets = cmake --build --preset $(PRESET) --parallel $(JOBS) --target $(1)

# The programs bind their threads themselves unless a binding variable says
# otherwise (docs/method.md): an unbound worker can start on the master's
# core and stall a short region.
# The charts need gnuplot; without it the report still prints its summary.
# The limits probe follows with the study's teams (2..9, and 1 as the
# reference), bound the same way.
# It builds every program and library that `cmake --install` copies (the rank
# study too where Open MPI was found), so that the README's programs exist and
# its install line works after `make run` alone; the tests are not built.
INSTALLED_TARGETS := omp-speedup omp-speedup-limits omp-speedup-report omp-speedup-sweep omp-demos \
	omp-speedup-kernel-bench omp_speedup omp_speedup_sweep_main

run: configure
	$(call build_targets,$(INSTALLED_TARGETS) $$(test -d $(BUILD_DIR)/mpi && echo omp-speedup-mpi))
	@tools/need-packages gnuplot-nox || true
	@mkdir -p results
	cd results && "$(CURDIR)/$(BUILD_DIR)/omp-speedup" </dev/null
	cd results && "$(CURDIR)/$(BUILD_DIR)/omp-speedup-limits" --threads 2:9
	@echo "Results: $(CURDIR)/results/out_vector.csv, out_pi.csv, out_runs.csv, out_environment.txt and out_limits.csv"
	$(BUILD_DIR)/omp-speedup-report results
	@echo "Open $(CURDIR)/results/index.html: the whole run on one page"

# The hybrid study: omp-speedup-mpi over 1 and 2 ranks, each with the teams
# that fit the processors beside it, into results/mpi (tools/mpi-study says
# how ranks and threads are bound), then the report of those files. A build
# configured before Open MPI was installed (it has no mpi/ folder, which holds
# the MPI library's targets) is configured again to find it.
MPI_PACKAGES := openmpi-bin libopenmpi-dev

run-mpi:
	@tools/need-packages $(BUILD_PACKAGES) $(PACKAGES_$(PRESET)) $(MPI_PACKAGES)
	cmake --preset $(PRESET)
	@test -d $(BUILD_DIR)/mpi || cmake --preset $(PRESET) --fresh
	$(call build_targets,omp-speedup-mpi omp-speedup-report)
	@tools/need-packages gnuplot-nox || true
	tools/mpi-study $(BUILD_DIR) results/mpi
	@echo "Results: $(CURDIR)/results/mpi/out_mpi_vector.csv, out_mpi_pi.csv, out_mpi_runs.csv and out_environment.txt"
	$(BUILD_DIR)/omp-speedup-report results/mpi
	@echo "Open $(CURDIR)/results/mpi/index.html: the whole study on one page"

# The sweep's JSON files are checked with Google Benchmark's compare.py, run by
# Debian's Python with scipy; omp-speedup-mpi is built and tested where Open
# MPI is installed, so it is installed before the build; the charts' tests
# need gnuplot. The page's test in a browser is skipped, saying so, without
# chromium, chromium-driver and python3-selenium (.ci/run installs them).
TEST_PACKAGES := libbenchmark-tools python3-scipy gnuplot-nox $(MPI_PACKAGES)

test:
	@tools/need-packages $(TEST_PACKAGES)
	$(MAKE) build
	ctest --preset $(PRESET)

# The pi kernel's cost per step against the loops it replaces, and a reference
# 2-thread speed-up of the same loop.
kernel-bench: configure
	$(call build_targets,omp-speedup-kernel-bench)
	$(BUILD_DIR)/omp-speedup-kernel-bench

# ROUNDS complete runs, each followed at once by the reference speed-up: do the
# pi cells hold still between runs, and agree with the reference?
ROUNDS ?= 3
stability: configure
	$(call build_targets,omp-speedup omp-speedup-kernel-bench)
	tools/stability-rounds $(BUILD_DIR) $(ROUNDS)

# CALLS calls of omp-speedup in fresh directories: how often each call's
# speed-up intervals hold the median of all calls' figures, against the share
# they promise (tools/coverage-study). Run it on a quiet machine.
CALLS ?= 10
coverage: configure
	$(call build_targets,omp-speedup omp-speedup-coverage)
	tools/coverage-study $(BUILD_DIR) $(CALLS)

# The fixed study alone, with a busy loop taking processor 0 in spells, and
# alone again: how far noise moves the figures (tools/noise-trial).
noise-trial: configure
	$(call build_targets,omp-speedup omp-speedup-report)
	tools/noise-trial $(BUILD_DIR)

# The README's picture, docs/results_page.png: the first screen of the page of
# a fresh omp-speedup run in a scratch directory, taken on a quiet machine
# (tools/docs-images waits for the load average to fall to 1.0, or refuses).
DOCS_IMAGE_PACKAGES := gnuplot-nox chromium chromium-driver python3-selenium

docs-images: configure
	$(call build_targets,omp-speedup omp-speedup-report)
	@tools/need-packages $(DOCS_IMAGE_PACKAGES)
	tools/docs-images $(BUILD_DIR) docs/results_page.png

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(MAKE) test PRESET=sanitize

# The whole suite built by clang++ against LLVM's OpenMP runtime.
clang:
	$(MAKE) test PRESET=clang

# One complete run under valgrind's memcheck. The portable build: valgrind
# does not know every instruction that -march=native may choose.
valgrind:
	@tools/need-packages valgrind
	$(MAKE) configure PRESET=portable
	cmake --build --preset portable --parallel $(JOBS) --target omp-speedup
	tools/memcheck-run build/portable/omp-speedup

# The Debian packages, omp-speedup and omp-speedup-mpi, of the portable build
# without the tests, into build/package/packages/. dpkg-shlibdeps (dpkg-dev)
# finds the libraries they depend on.
package:
	@tools/need-packages $(BUILD_PACKAGES) $(MPI_PACKAGES) dpkg-dev
	cmake --preset package
	@test -d build/package/mpi || cmake --preset package --fresh
	cmake --build --preset package --parallel $(JOBS)
	cpack --preset package
	@ls build/package/packages/*.deb

clean:
	rm -rf build

# Cross-builds for 32- and 64-bit Windows and runs the tests of each under
# wine. The .exe files land in build/windows-<architecture>/.
WINDOWS_ARCHITECTURES := i686 x86_64
WINDOWS_PACKAGES := cmake make googletest g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
	wine wine64 wine32:i386

windows: $(addprefix windows-,$(WINDOWS_ARCHITECTURES))

windows-%:
	@tools/need-packages $(WINDOWS_PACKAGES)
	cmake --preset $@
	cmake --build --preset $@ --parallel $(JOBS)
	tools/test-under-wine $@

# A zip of the executables of each Windows build, into
# build/windows-<architecture>/packages/.
windows-zip: $(addprefix windows-zip-,$(WINDOWS_ARCHITECTURES))

windows-zip-%:
	@tools/need-packages $(WINDOWS_PACKAGES)
	cmake --preset windows-$*
	cmake --build --preset windows-$* --parallel $(JOBS)
	cd build/windows-$* && cpack
	@ls build/windows-$*/packages/*.zip
