#!/bin/sh
# tests/outside_tools_stencil_test.sh BUILD_DIR SOURCE_DIR
# The stencil example as a user builds it: the project installed into a fresh
# prefix, examples/stencil configured against it with find_package, its sweep
# checked on a small size, then its 2-thread speed-up set beside Google
# Benchmark's for the same loop (tools/outside_check.py). Status 77 (skipped)
# where Google Benchmark's CMake package is not installed, once the sweep's own
# part has passed.
set -eu

build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$source/tests/support/example_against_install.sh"
install_project "$build"
build_against_install "$build" "$source/examples/stencil" "$scratch/stencil"
sweep=$scratch/stencil/stencil-sweep

"$sweep" --help | grep -q "^  stencil  *registered in this program (cells)$" ||
    { echo "--help does not list stencil" >&2; exit 1; }
# A small sweep: the team's cells are checked bit for bit against the serial
# form's before they are timed, and every run is filed under the kernel.
mkdir "$scratch/run"
(cd "$scratch/run" && "$sweep" --benchmark stencil --sizes 1000,20000 --threads 2:3 --runs 3 2>stderr.txt) ||
    { echo "the stencil's sweep failed: $(cat "$scratch/run/stderr.txt")" >&2; exit 1; }
[ "$(wc -l <"$scratch/run/out_stencil.csv")" -eq 5 ] || { echo "out_stencil.csv: not 4 rows" >&2; exit 1; }
[ "$(grep -c '^stencil,' "$scratch/run/out_runs.csv")" -eq 18 ] ||
    { echo "out_runs.csv: not 18 stencil runs" >&2; exit 1; }

if [ ! -x "$scratch/stencil/stencil-benchmark" ]; then
    echo "Google Benchmark's CMake package was not found (Debian: libbenchmark-dev): its comparison skipped" >&2
    exit 77
fi
"$source/tools/outside_check.py" google-benchmark "$sweep" "$scratch/stencil/stencil-benchmark"
