#!/bin/sh
# tests/installed_tree_test.sh BUILD_DIR SOURCE_DIR VERSION
# `cmake --install` into a fresh prefix: the programs, the docs, the scripts,
# and the library with its kernel header and CMake package land where they
# belong and nothing else does, the installed mpi-study runs the installed
# omp-speedup-mpi away from the source and build trees, and the source
# tree's copy still takes a build directory.
set -eu

build=$1
source=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
listed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
# The library's exported targets and objects are named after the build type:
# Release here, RelWithDebInfo under the sanitizers.
config=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
configLower=$(printf '%s' "$config" | tr '[:upper:]' '[:lower:]')
expected="./bin/omp-demos ./bin/omp-speedup ./bin/omp-speedup-kernel-bench ./bin/omp-speedup-limits ./bin/omp-speedup-mpi ./bin/omp-speedup-report ./bin/omp-speedup-sweep "
expected="$expected$(cd "$source" && ls README.md docs/*.md docs/*.png | sed 's|^docs/||; s|^|./share/doc/omp-speedup/|' | sort | tr '\n' ' ')"
expected="$expected./share/omp-speedup/cluster-model ./share/omp-speedup/mpi-study ./share/omp-speedup/slurm-study "
# The development part: what a sweep program with kernels of its own builds on.
expected="$expected./include/omp-speedup/benchmarks/keep_observable.h ./include/omp-speedup/benchmarks/kernel.h "
expected="$expected./lib/libomp_speedup.a ./lib/omp-speedup/objects-$config/omp_speedup_sweep_main/omp_speedup_sweep_main.cpp.o "
expected="$expected./lib/cmake/OmpSpeedup/KernelBuildRecord.cmake ./lib/cmake/OmpSpeedup/OmpSpeedupConfig.cmake ./lib/cmake/OmpSpeedup/OmpSpeedupConfigVersion.cmake "
expected="$expected./lib/cmake/OmpSpeedup/OmpSpeedupTargets.cmake ./lib/cmake/OmpSpeedup/OmpSpeedupTargets-$configLower.cmake "
expected=$(printf '%s\n' $expected | sort | tr '\n' ' ')
if [ "$listed" != "$expected" ]; then
    echo "installed: $listed" >&2
    echo "expected:  $expected" >&2
    exit 1
fi
for program in omp-speedup-sweep omp-speedup-report omp-speedup-mpi; do
    answer=$("$prefix/bin/$program" --version)
    [ "$answer" = "$program $version" ] || { echo "$program --version: $answer" >&2; exit 1; }
done

# The installed script, moved with its prefix, from a directory of its own.
mv "$prefix" "$scratch/moved"
mkdir "$scratch/run"
cd "$scratch/run"
if [ "$(id -u)" -eq 0 ]; then
    export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
STUDY_FLAGS="--sizes 1000 --runs 1" "$scratch/moved/share/omp-speedup/mpi-study" installed 1 >/dev/null
status=0
"$scratch/moved/share/omp-speedup/mpi-study" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "installed mpi-study without arguments: status $status" >&2; exit 1; }
STUDY_FLAGS="--sizes 1000 --runs 1" "$source/tools/mpi-study" "$build" from-build 1 >/dev/null
for dir in installed from-build; do
    for file in out_mpi_vector.csv out_mpi_pi.csv out_mpi_runs.csv out_environment.txt; do
        [ -s "$dir/$file" ] || { echo "no $dir/$file" >&2; exit 1; }
    done
    grep -qx "ranks: 1" "$dir/out_environment.txt" || { echo "$dir: not one rank" >&2; exit 1; }
done
