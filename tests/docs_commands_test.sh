#!/bin/sh
# tests/docs_commands_test.sh SOURCE_DIR
# The command blocks of docs/own_kernel.md, docs/own_program.md and README.md
# (in that order: the README's install line uses own_kernel.md's build), run as a
# reader runs them: in a copy of the source tree, with a home directory of
# their own (so $HOME/omp-speedup is a fresh prefix), one shell per document,
# in the order they are written. A command that fails, or a document whose
# commands drift from the tree, fails the test.
#
# What counts as a command:
# - every line of a ```sh block (a line ending in \ goes on);
# - the lines that start with "$ " in a ``` or ```console block (the rest of
#   such a block is what the commands print);
# - ```cpp and ```cmake blocks are sources, not commands: own_program.md's
#   first cpp block is the pi.cpp its reader saves, and own_kernel.md's cmake
#   block must be the example's CMakeLists.txt as it is.
#
# Commands that are not run, each with its reason, are listed in EXCEPTIONS
# as "document: the command" (a comment after it is left out of the match).
set -eu

source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

EXCEPTIONS='
README.md: make run    # runs the whole benchmark; the tests run inside make test
README.md: make test   # this test runs inside it
README.md: make package && sudo apt-get install ./build/package/packages/omp-speedup_0.9.0_amd64.deb   # needs root; tools/package-check builds and checks the packages
'

# commands_of DOC: the commands of DOC's blocks, each block preceded by a
# line "# block N", with the exceptions left out.
commands_of() {
    awk -v doc="$(basename "$1")" -v exceptions="$EXCEPTIONS" '
        BEGIN { n = split(exceptions, lines, "\n")
                for (i = 1; i <= n; ++i) {
                    line = lines[i]; sub(/[ \t]*#.*$/, "", line)
                    if (line != "") skip[line] = 1 } }
        /^ *```/ {
            if (!inside) { inside = 1; fence = $0; sub(/^ *```/, "", fence); ++block; first = 1
                           if (fence == "sh" || fence == "" || fence == "console")
                               print "# block " block
                           next }
            inside = 0; next }
        !inside { next }
        { line = $0; sub(/^ */, "", line) }
        fence == "sh" {
            key = doc ": " line; sub(/[ \t]*#.*$/, "", key)
            if (!(key in skip)) print line
            next }
        (fence == "" || fence == "console") && line ~ /^\$ / {
            sub(/^\$ /, "", line)
            key = doc ": " line; sub(/[ \t]*#.*$/, "", key)
            if (!(key in skip)) print line }
    ' "$1"
}

# A copy of the sources without any build or results of the tree's own.
mkdir "$scratch/home" "$scratch/src"
(cd "$source" && tar cf - --exclude=./build --exclude=./results --exclude=./.git .) |
    (cd "$scratch/src" && tar xf -)
export HOME="$scratch/home"

# own_kernel.md shows the example's CMakeLists.txt whole.
awk '/^```cmake$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$source/docs/own_kernel.md" \
    >"$scratch/shown.cmake"
cmp -s "$scratch/shown.cmake" "$source/examples/dot_product/CMakeLists.txt" || {
    echo "docs/own_kernel.md: its CMakeLists.txt block is not examples/dot_product/CMakeLists.txt:" >&2
    diff "$scratch/shown.cmake" "$source/examples/dot_product/CMakeLists.txt" >&2 || true
    exit 1
}

# own_program.md's reader saves its first program as pi.cpp.
awk '/^ *```cpp$/ { inside = 1; next } inside && /^ *```$/ { exit } inside { sub(/^   /, ""); print }' \
    "$source/docs/own_program.md" >"$scratch/src/pi.cpp"

for doc in docs/own_kernel.md docs/own_program.md README.md; do
    commands_of "$source/$doc" >"$scratch/$(basename "$doc").sh"
    grep -qv '^# block' "$scratch/$(basename "$doc").sh" || { echo "$doc: no commands found" >&2; exit 1; }
    echo "== $doc"
    status=0
    (cd "$scratch/src" && sh -eux "$scratch/$(basename "$doc").sh") >"$scratch/$(basename "$doc").log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "$doc: a command failed (status $status); the last of its output:" >&2
        tail -n 40 "$scratch/$(basename "$doc").log" >&2
        exit 1
    fi
done

# What the documents say their commands leave behind.
cd "$scratch/src"
for file in dot/out_dot.csv dot/index.html pi-study/out_pi_process.csv pi-study/out_runs.csv \
    pi-output.txt "$HOME/omp-speedup/bin/omp-speedup-sweep" "$HOME/.local/bin/omp-speedup"; do
    [ -s "$file" ] || { echo "$file: not written by the documents' commands" >&2; exit 1; }
done
grep -q "kernel dot" "$scratch/own_kernel.md.log" ||
    { echo "own_kernel.md: the report printed no block for the kernel dot" >&2; exit 1; }
echo "every command of docs/own_kernel.md, docs/own_program.md and README.md ran"
