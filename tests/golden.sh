#!/usr/bin/env bash
# Runs chosen golden cases and prints the failures with their diffs.
#   tests/golden.sh VELK CASE_OR_THEME...
# e.g. tests/golden.sh build/velk scopes calls/recursion examples/hello
# (tests/golden_cases.sh says how cases are named). Exit status 1 if any failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/golden_cases.sh"
[ $# -ge 2 ] || { echo "usage: tests/golden.sh VELK CASE_OR_THEME..." >&2; exit 2; }
velk=$(absolute "$1")
shift
cases=$(golden_cases "$@") || exit 2
ran=0 failed=0
while IFS= read -r case_path; do
    ran=$((ran + 1))
    if ! report=$(bash "$here/run_golden.sh" "$velk" "$case_path"); then
        failed=$((failed + 1))
        echo "FAIL ${case_path#"$here"/}"
        echo "$report" | sed 's/^/    /'
    fi
done <<< "$cases"
echo "$ran cases, $failed failed"
[ "$failed" = 0 ]
