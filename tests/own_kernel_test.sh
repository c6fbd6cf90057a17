#!/bin/sh
# tests/own_kernel_test.sh BUILD_DIR SOURCE_DIR
# A kernel of one's own from the outside: the project installed into a fresh
# prefix, the dot-product example configured and built against it with
# find_package, a tiny sweep of its kernel, and the report of that sweep.
set -eu

build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$source/tests/support/example_against_install.sh"
install_project "$build"
build_against_install "$build" "$source/examples/dot_product" "$scratch/example" " -DOWN_KERNEL_FLAG"
sweep=$scratch/example/dot-sweep

"$sweep" --help | grep -q "^  dot  *registered in this program (elements)$" || { echo "--help does not list dot" >&2; exit 1; }

mkdir "$scratch/run"
cd "$scratch/run"
"$sweep" --benchmark dot --sizes 20000 --threads 2 --runs 1 2>/dev/null
[ "$(head -n 1 out_dot.csv)" = "nbThreads,size,executionTime,speedUp,efficacity,realEfficacity" ] ||
    { echo "out_dot.csv header: $(head -n 1 out_dot.csv)" >&2; exit 1; }
[ "$(wc -l <out_dot.csv)" -eq 2 ] || { echo "out_dot.csv: not one row" >&2; exit 1; }
grep -q "^2,20000," out_dot.csv || { echo "out_dot.csv: no row for 2 threads" >&2; exit 1; }
# One serial run and one run of the team, filed under the kernel's name.
[ "$(grep -c '^dot,20000,' out_runs.csv)" -eq 2 ] || { echo "out_runs.csv: not 2 dot runs" >&2; exit 1; }
for file in out_vector.csv out_pi.csv; do
    [ ! -e "$file" ] || { echo "$file written for --benchmark dot" >&2; exit 1; }
done

report=$("$build/omp-speedup-report" . 2>&1) ||
    { echo "report failed: $report" >&2; exit 1; }
printf '%s\n' "$report" | grep -q "kernel dot" || { echo "report: no kernel dot: $report" >&2; exit 1; }
printf '%s\n' "$report" | grep -q "dot is a kernel of its own" ||
    { echo "report: no note on what it can explain: $report" >&2; exit 1; }
[ -s index.html ] && grep -q 'id="benchmark-dot"' index.html ||
    { echo "index.html: no section for dot" >&2; exit 1; }
grep -qx "size of dot: elements" out_environment.txt ||
    { echo "out_environment.txt: what dot's sizes count is not recorded" >&2; exit 1; }
# The kernel's build as the example's own configuration gave it, not the
# library's: its compiler, type and the flag only the example was given.
grep -q "^build of dot: compiler [^,]*[0-9], build type Release, flags .*-DOWN_KERNEL_FLAG.* -O3" out_environment.txt ||
    { echo "out_environment.txt: dot's build: $(grep '^build of' out_environment.txt)" >&2; exit 1; }
# The axes say what the kernel counts, where gnuplot drew the charts.
if command -v gnuplot >/dev/null; then
    grep -q "size (elements)" dot_speedup.svg || { echo "dot_speedup.svg: no size words" >&2; exit 1; }
fi

# A command study in a program with a kernel of its own measures the command
# alone, and refuses the kernel's name, under which its rows would be filed.
mkdir "$scratch/command-run"
cd "$scratch/command-run"
"$sweep" --command true --name cmd --threads 2 --runs 1 2>/dev/null
grep -qx "benchmarks: cmd" out_environment.txt ||
    { echo "a command study: $(grep '^benchmarks:' out_environment.txt)" >&2; exit 1; }
[ ! -e out_dot.csv ] || { echo "a command study measured the kernel dot" >&2; exit 1; }
[ "$(grep -vc '^cmd,' out_runs.csv)" -eq 1 ] || { echo "out_runs.csv: runs other than cmd's" >&2; exit 1; }
for name in "--name dot" "--name=dot"; do
    status=0
    # shellcheck disable=SC2086
    "$sweep" --command true $name --threads 2 --runs 1 --out by-name 2>stderr.txt || status=$?
    [ "$status" -eq 2 ] || { echo "--command with $name: status $status" >&2; exit 1; }
    grep -qx 'omp-speedup-sweep: --name: "dot": is taken by a kernel registered in this program' stderr.txt ||
        { echo "--command with $name: $(head -n 1 stderr.txt)" >&2; exit 1; }
    [ ! -e by-name ] || { echo "--command with $name wrote by-name/" >&2; exit 1; }
done

# A kernel whose parallel form leaves an element out: named as wrong on
# standard error, status 1, and its file holds no row of a team it never timed.
mkdir "$scratch/wrong" "$scratch/wrong-run"
cat >"$scratch/wrong/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(wrong_sweep LANGUAGES CXX)
find_package(OmpSpeedup REQUIRED)
add_executable(wrong-sweep wrong.cpp)
target_link_libraries(wrong-sweep PRIVATE OmpSpeedup::sweep_main)
add_executable(twice-sweep wrong.cpp)
target_compile_definitions(twice-sweep PRIVATE REGISTER_TWICE)
target_link_libraries(twice-sweep PRIVATE OmpSpeedup::sweep_main)
CMAKE
cat >"$scratch/wrong/wrong.cpp" <<'CPP'
#include <string>
#include <vector>

#include "benchmarks/kernel.h"

class SkipsOne final : public Kernel {
public:
    std::string name() const override { return "skips-one"; }
    std::string sizeWords() const override { return "elements"; }
    void prepare(int size) override { out.assign(static_cast<std::size_t>(size), 0.0); }
    void runSerial() override {
        for (double& x : out) x = 1;
    }
    int runParallel(int nbThreads) override {
        for (std::size_t i = 0; i + 1 < out.size(); ++i) out[i] = 1;
        return nbThreads;
    }
    double tolerance() const override { return 0; }
    void clearResult() override {
        for (double& x : out) x = 0;
    }
    double result() const override {
        double sum = 0;
        for (const double x : out) sum += x;
        return sum;
    }

private:
    std::vector<double> out;
};

OMP_SPEEDUP_REGISTER_KERNEL(SkipsOne);
#ifdef REGISTER_TWICE
OMP_SPEEDUP_REGISTER_KERNEL(SkipsOne);
#endif
CPP
build_against_install "$build" "$scratch/wrong" "$scratch/wrong/build"
cd "$scratch/wrong-run"
status=0
"$scratch/wrong/build/wrong-sweep" --benchmark skips-one --sizes 1000 --threads 2 --runs 1 \
    2>stderr.txt || status=$?
[ "$status" -eq 1 ] || { echo "wrong kernel: status $status" >&2; exit 1; }
grep -q "^omp-speedup-sweep: skips-one: wrong result at size 1000 with a team of 2: the parallel form gives 999, the serial form 1000, further apart than its tolerance of 0 (relative): not timed$" stderr.txt ||
    { echo "wrong kernel: $(cat stderr.txt)" >&2; exit 1; }
[ "$(wc -l <out_skips-one.csv)" -eq 1 ] || { echo "out_skips-one.csv: a row of a wrong team" >&2; exit 1; }

# One name registered twice: the program refuses to start, even for --help.
status=0
"$scratch/wrong/build/twice-sweep" --help >/dev/null 2>stderr.txt || status=$?
[ "$status" -eq 2 ] || { echo "a kernel registered twice: status $status" >&2; exit 1; }
[ "$(cat stderr.txt)" = 'omp-speedup-sweep: kernel name "skips-one" registered twice' ] ||
    { echo "a kernel registered twice: $(cat stderr.txt)" >&2; exit 1; }
