#!/usr/bin/env bash
# Script sources that a golden case cannot describe: a file without read
# permission (checked as an unprivileged user), a process substitution and a
# named pipe.
set -u
velk=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {  # expect NAME EXPECTED_STDOUT EXPECTED_STATUS ACTUAL_STDOUT ACTUAL_STATUS
    if [ "$4" != "$2" ] || [ "$5" != "$3" ]; then
        echo "$1: got status $5 and output [$4], expected status $3 and output [$2]"
        failures=$((failures + 1))
    fi
}

cp "$velk" "$work/velk"
chmod 755 "$work" "$work/velk"
printf 'puts("secret")' > "$work/unreadable.vlk"
chmod 000 "$work/unreadable.vlk"
if [ "$(id -u)" = 0 ]; then
    if command -v setpriv >/dev/null; then
        out=$(cd "$work" && setpriv --reuid=65534 --regid=65534 --clear-groups ./velk unreadable.vlk); status=$?
        expect unreadable 'Fatal error opening file "unreadable.vlk".' 1 "$out" "$status"
    else
        echo "skipping the unreadable file: no setpriv to drop root"
    fi
else
    out=$(cd "$work" && ./velk unreadable.vlk); status=$?
    expect unreadable 'Fatal error opening file "unreadable.vlk".' 1 "$out" "$status"
fi

out=$("$velk" <(printf 'puts("substituted")')); status=$?
expect process_substitution $'substituted\n1' 0 "$out" "$status"

mkfifo "$work/pipe"
printf 'mathadd(40, 2)' > "$work/pipe" &
out=$("$velk" "$work/pipe"); status=$?
wait
expect named_pipe '42' 0 "$out" "$status"

[ "$failures" = 0 ] && echo "special files: all passed"
exit $((failures > 0))
