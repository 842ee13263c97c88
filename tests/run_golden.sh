#!/usr/bin/env bash
# Runs one golden case and compares what velk does with what the case expects.
#   run_golden.sh VELK CASE     (CASE is the case's path without extension)
# A case is CASE.vlk (or CASE.gen, a bash script that writes the script to
# standard output), CASE.out (expected standard output), and optionally
# CASE.err (expected standard error, default empty), CASE.status (expected
# exit status, default 0), CASE.args (the command-line arguments, one per
# line, instead of the script's name) and CASE.stdin (standard input,
# default empty). velk runs in the case's directory as "velk".
set -u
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
    while IFS= read -r line || [ -n "$line" ]; do args+=("${line//\{dir\}/$dir}"); done < "$case_path.args"
fi
input=/dev/null
[ -f "$case_path.stdin" ] && input="$case_path.stdin"

(cd "$dir" && exec -a velk "$velk" "${args[@]}") > "$work/out" 2> "$work/err" < "$input"
status=$?

expected_status=0
[ -f "$case_path.status" ] && expected_status=$(tr -d '[:space:]' < "$case_path.status")
expected_err=/dev/null
[ -f "$case_path.err" ] && expected_err="$case_path.err"

expected_out="$case_path.out"
if [ -f "$case_path.out.gen" ]; then
    bash "$case_path.out.gen" > "$work/expected_out" || { echo "generator failed"; exit 1; }
    expected_out="$work/expected_out"
fi

failed=0
if ! cmp -s "$work/out" "$expected_out"; then
    echo "standard output differs (expected, then actual):"
    diff <(od -c "$expected_out" | head -n 40) <(od -c "$work/out" | head -n 40)
    failed=1
fi
if ! cmp -s "$work/err" "$expected_err"; then
    echo "standard error differs:"
    diff "$expected_err" "$work/err" | head -n 40
    failed=1
fi
if [ "$status" != "$expected_status" ]; then
    echo "exit status $status, expected $expected_status"
    failed=1
fi
exit $failed
