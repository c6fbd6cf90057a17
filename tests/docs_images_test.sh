#!/bin/sh
# tests/docs_images_test.sh SOURCE_DIR BUILD_DIR
# tools/docs-images: misuse refused before anything runs, a machine that is not
# quiet refused before anything is measured, a failed run leaving the picture as
# it was, and a real run's picture of the page's first screen, 1400 by 900.
# Every case leaves no scratch directory and no half picture behind.
# Status 77 (skipped) when all else held but no browser could take the picture.
set -eu

source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
script="$source/tools/docs-images"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAILED: $1" >&2
    failures=$((failures + 1))
}

# Scratch directories of the script land here, so that leftovers show.
mkdir "$scratch/tmp" "$scratch/docs"
export TMPDIR="$scratch/tmp"
oldPicture="an earlier picture"
resetPicture() { printf '%s\n' "$oldPicture" >"$scratch/docs/page.png"; }

# Stand-ins for the programs that note they were started and fail as a full
# disk would.
mkdir "$scratch/stub"
for program in omp-speedup omp-speedup-report; do
    cat >"$scratch/stub/$program" <<EOF
#!/bin/sh
touch "$scratch/started"
echo "$program: out_vector.csv: No space left on device" >&2
exit 1
EOF
    chmod +x "$scratch/stub/$program"
done
mkdir "$scratch/empty"

# run CASE EXPECTED_STATUS EXPECTED_MESSAGE [ENVIRONMENT...] -- ARGUMENTS...
run() {
    what=$1 expectedStatus=$2 expectedMessage=$3
    shift 3
    resetPicture
    rm -f "$scratch/started"
    status=0
    # The arguments are words of the table, split on purpose.
    # shellcheck disable=SC2086
    env "$@" "$script" $arguments >"$scratch/out" 2>"$scratch/err" || status=$?
    [ "$status" -eq "$expectedStatus" ] ||
        fail "$what: status $status, not $expectedStatus: $(cat "$scratch/err")"
    grep -qF -- "$expectedMessage" "$scratch/err" ||
        fail "$what: standard error lacks \"$expectedMessage\": $(cat "$scratch/err")"
    [ "$(cat "$scratch/docs/page.png")" = "$oldPicture" ] || fail "$what: the picture was replaced"
    [ -z "$(ls -A "$scratch/tmp")" ] || fail "$what: left $(ls -A "$scratch/tmp") in TMPDIR"
    [ "$(ls -A "$scratch/docs")" = page.png ] || fail "$what: left $(ls -A "$scratch/docs") beside the picture"
}

png="$scratch/docs/page.png"
# what | status | message | environment | arguments
while IFS='|' read -r what expectedStatus expectedMessage environment arguments; do
    [ -n "$what" ] || continue
    # shellcheck disable=SC2086
    run "$what" "$expectedStatus" "$expectedMessage" $environment
    # Misuse and missing programs are found before anything is started.
    [ "$what" = "run that fails" ] || [ ! -e "$scratch/started" ] || fail "$what: a program was started"
done <<EOF
no build directory|2|expected BUILD_DIR|DOCS_IMAGES_MAX_LOAD=1000|
three arguments|2|usage: tools/docs-images|DOCS_IMAGES_MAX_LOAD=1000|$scratch/stub $png $png
missing build directory|2|$scratch/none: no such directory|DOCS_IMAGES_MAX_LOAD=1000|$scratch/none $png
not a png name|2|expected a .png name|DOCS_IMAGES_MAX_LOAD=1000|$scratch/stub $scratch/docs/page.jpg
picture folder missing|1|$scratch/nowhere: no such directory|DOCS_IMAGES_MAX_LOAD=1000|$scratch/stub $scratch/nowhere/page.png
load bound not a number|2|DOCS_IMAGES_MAX_LOAD: expected a number|DOCS_IMAGES_MAX_LOAD=low|$scratch/stub $png
wait not a number|2|DOCS_IMAGES_WAIT: expected a whole number|DOCS_IMAGES_WAIT=-5|$scratch/stub $png
programs not built|1|$scratch/empty/omp-speedup is not built|DOCS_IMAGES_MAX_LOAD=1000|$scratch/empty $png
run that fails|1|omp-speedup failed: omp-speedup: out_vector.csv: No space left on device|DOCS_IMAGES_MAX_LOAD=1000|$scratch/stub $png
EOF
[ -e "$scratch/started" ] || fail "run that fails: omp-speedup was not started"

# A busy machine: refused at once with no wait, nothing started. Only a load
# above 0 can be above the bound 0.
if awk '{ exit !($1 > 0) }' /proc/loadavg; then
    arguments="$scratch/stub $png"
    run "machine not quiet" 1 "the machine is not quiet" DOCS_IMAGES_MAX_LOAD=0 DOCS_IMAGES_WAIT=0
    [ ! -e "$scratch/started" ] || fail "machine not quiet: a program was started"
    grep -q '^load average before' "$scratch/out" && fail "machine not quiet: measured anyway"
else
    echo "load average 0: the refusal of a busy machine is not tried"
fi

# The real programs and the browser, with the load bound lifted: the test
# checks the picture, not the machine.
resetPicture
status=0
DOCS_IMAGES_MAX_LOAD=100000 "$script" "$build" "$png" >"$scratch/out" 2>"$scratch/err" || status=$?
if [ "$status" -eq 77 ]; then
    [ "$(cat "$png")" = "$oldPicture" ] || fail "no browser: the picture was replaced"
    [ "$failures" -eq 0 ] || exit 1
    echo "skipped: $(cat "$scratch/out")"
    exit 77
fi
[ "$status" -eq 0 ] || fail "real run: status $status: $(cat "$scratch/err")"
grep -q '^load average before: ' "$scratch/out" || fail "real run: no load average before"
grep -q '^load average after: ' "$scratch/out" || fail "real run: no load average after"
size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
[ "$(od -An -c -j1 -N3 "$png" | tr -d ' ')" = PNG ] || fail "real run: $png is not a PNG"
[ "$size" = "0 0 5 120 0 0 3 132" ] || fail "real run: the picture is not 1400 by 900 (header bytes $size)"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "real run: left $(ls -A "$scratch/tmp") in TMPDIR"
[ "$(ls -A "$scratch/docs")" = page.png ] || fail "real run: left $(ls -A "$scratch/docs") beside the picture"

[ "$failures" -eq 0 ] || exit 1
echo "tools/docs-images refuses misuse and a busy machine, and makes the page's picture"
