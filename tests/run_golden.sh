#!/usr/bin/env bash
# Runs one golden case and compares what velk does with what the case expects.
#   run_golden.sh [--keep DIR] VELK CASE     (CASE is the case's path without extension)
# A case is CASE.vlk (or CASE.gen, a bash script that writes the script to
# standard output), CASE.out (expected standard output), and optionally
# CASE.err (expected standard error, default empty), CASE.status (expected
# exit status, default 0), CASE.args (the command-line arguments, one per
# line, instead of the script's name; {dir} stands for the case's
# directory, {script} for the script, generated or not) and CASE.stdin
# (standard input, default empty). velk runs in the case's directory as "velk".
# A difference is shown as a unified diff (expected, then actual) in which
# every line ends with "$" and control bytes are shown as ^X, so trailing
# spaces, a missing last line feed and stray bytes can be seen.
# --keep DIR leaves what velk wrote in DIR/out, DIR/err and DIR/status
# (tests/bless.sh uses it).
set -u
keep=
if [ "${1:-}" = --keep ]; then keep=$2; shift 2; fi
velk=$1
case_path=$2
dir=$(dirname "$case_path")
name=$(basename "$case_path")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -f "$case_path.gen" ]; then
    bash "$case_path.gen" > "$work/$name.vlk" || { echo "generator failed"; exit 1; }
    script="$work/$name.vlk"
else
    script="$name.vlk"
fi
args=("$script")
if [ -f "$case_path.args" ]; then
    args=()
    while IFS= read -r line || [ -n "$line" ]; do line=${line//\{dir\}/$dir}; args+=("${line//\{script\}/$script}"); done < "$case_path.args"
fi
input=/dev/null
[ -f "$case_path.stdin" ] && input="$case_path.stdin"

(cd "$dir" && exec -a velk "$velk" "${args[@]}") > "$work/out" 2> "$work/err" < "$input"
status=$?
if [ -n "$keep" ]; then
    cp "$work/out" "$work/err" "$keep/" && echo "$status" > "$keep/status"
fi

expected_status=0
[ -f "$case_path.status" ] && expected_status=$(tr -d '[:space:]' < "$case_path.status")
expected_err=/dev/null
[ -f "$case_path.err" ] && expected_err="$case_path.err"

expected_out="$case_path.out"
if [ -f "$case_path.out.gen" ]; then
    bash "$case_path.out.gen" > "$work/expected_out" || { echo "generator failed"; exit 1; }
    expected_out="$work/expected_out"
fi

# show_diff WHAT EXPECTED ACTUAL
show_diff() {
    echo "$1 differs:"
    diff -u --label "expected $1" --label "actual $1" <(cat -A "$2") <(cat -A "$3") | head -n 60
}

failed=0
if ! cmp -s "$work/out" "$expected_out"; then
    show_diff "standard output" "$expected_out" "$work/out"
    failed=1
fi
if ! cmp -s "$work/err" "$expected_err"; then
    show_diff "standard error" "$expected_err" "$work/err"
    failed=1
fi
if [ "$status" != "$expected_status" ]; then
    echo "exit status $status, expected $expected_status"
    failed=1
fi
exit $failed
