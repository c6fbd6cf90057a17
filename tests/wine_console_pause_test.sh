#!/bin/sh
# The closing pause of the Windows build, run under wine from the host, which
# can give the program what the Windows test programs cannot: a console.
#   wine_console_pause_test.sh WINE_LOADER WINE_PREFIX PROGRAM.exe
# With standard input a pipe the run must end without a prompt. At a
# pseudo-terminal, which wine turns into a console, it must prompt, wait, and
# end with status 0 after one key.
set -u
loader=$1
export WINEPREFIX=$2
program=$3
export WINEDEBUG=-all
limit=300  # seconds for one complete run under wine

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$work"' EXIT
cd "$work" || exit 1

echo x | timeout "$limit" "$loader" "$program" >piped.out 2>&1
status=$?
[ "$status" -eq 0 ] || fail "with a pipe for input the run ended with status $status"
if grep -q "Press any key" piped.out; then fail "prompted although input was a pipe"; fi

mkfifo keys
# script(1) puts the program on a pseudo-terminal; fd 3 keeps the key pipe
# open, so that script sees no end of input before the key.
timeout "$limit" script -qfec "'$loader' '$program'" /dev/null <keys >console.out 2>&1 &
run=$!
exec 3>keys

waited=0
until grep -q "Press any key" console.out; do
    kill -0 "$run" 2>/dev/null || fail "ended without a prompt at a console"
    [ "$waited" -lt "$limit" ] || fail "no prompt within $limit seconds"
    sleep 1
    waited=$((waited + 1))
done
sleep 1
kill -0 "$run" 2>/dev/null || fail "did not wait for a key"
printf x >&3
wait "$run"
status=$?
[ "$status" -eq 0 ] || fail "after the key the run ended with status $status"
[ "$(grep -c '^nbThreads' out_pi.csv)" -eq 1 ] || fail "no out_pi.csv from the run at the console"
echo "prompted at a console, waited for the key, ended at once with a pipe"
