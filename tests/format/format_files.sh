#!/usr/bin/env bash
# velk --format on files, for what a golden case cannot show: -w rewrites in
# place (the mode kept, through a symbolic link, nothing left beside the
# file, a clean file or one with syntax errors not touched), -l lists what
# would change, standard input, a zero byte, and the usage errors.
#   format_files.sh VELK
set -u
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
    echo "$1"
    failures=$((failures + 1))
}
# expect NAME STATUS STDOUT STDERR COMMAND...: runs COMMAND, compares.
expect() {
    local name=$1 status=$2 out=$3 err=$4 actual
    shift 4
    "$@" > out 2> err
    actual=$?
    [ "$actual" = "$status" ] || fail "$name: status $actual, expected $status"
    cmp -s out <(printf '%s' "$out") || fail "$name: standard output $(cat -A out | head -n 5)"
    cmp -s err <(printf '%s' "$err") || fail "$name: standard error $(cat -A err | head -n 5)"
}

messy='f=[n]{puts(n)}  f(1)'
clean=$'f = [n]{ puts(n) }\nf(1)\n'
broken='puts("open'
broken_err=$'broken.vlk:1:6: Syntax error: unterminated string literal\nbroken.vlk:1:6: Syntax error: unknown object while parsing function call\nbroken.vlk:1:6: Unknown message type\n'
usage=$'Usage: '"$velk"$' file.vlk\n'

printf '%s' "$messy" > messy.vlk
printf '%s' "$clean" > clean.vlk
printf '%s' "$broken" > broken.vlk
chmod 640 messy.vlk
touch -d '2001-01-01' clean.vlk broken.vlk
expect list_changed 1 $'messy.vlk\n' "$broken_err" "$velk" --format -l clean.vlk messy.vlk broken.vlk
expect list_none 0 '' '' "$velk" --format -l clean.vlk
expect list_standard_input 1 $'<stdin>\n' '' sh -c "printf '%s' '$messy' | '$velk' --format -l -"
expect rewrite 1 '' "$broken_err" "$velk" --format -w messy.vlk clean.vlk broken.vlk
cmp -s messy.vlk clean.vlk || fail "rewrite: messy.vlk is $(cat -A messy.vlk)"
[ "$(stat -c %a messy.vlk)" = 640 ] || fail "rewrite: mode $(stat -c %a messy.vlk), not 640"
cmp -s broken.vlk <(printf '%s' "$broken") || fail "rewrite: a script with syntax errors was changed"
[ "$(stat -c %Y clean.vlk broken.vlk)" = "$(printf '%s\n' 978307200 978307200)" ] ||
    fail "rewrite: a file that needs no change, or cannot be formatted, was written"
[ "$(ls | sort | tr '\n' ' ')" = "broken.vlk clean.vlk err messy.vlk out " ] || fail "rewrite: left $(ls)"

printf '%s' "$messy" > target.vlk
ln -s target.vlk link.vlk
expect rewrite_through_link 0 '' '' "$velk" --format -w link.vlk
[ -L link.vlk ] && cmp -s target.vlk clean.vlk || fail "rewrite_through_link: the link or its target is wrong"

expect standard_input 0 "$clean" '' sh -c "printf '%s' '$messy' | '$velk' --format -"
printf 'puts(1)  \0  not read {' > zero.vlk
expect zero_byte_and_after_kept 0 "$(printf 'puts(1)\n\\0  not read {')" '' sh -c "'$velk' --format zero.vlk | sed 's/\\x0/\\\\0/'"
expect missing_file 1 '' $'Fatal error reading file "missing.vlk" (No such file or directory)\n' \
    "$velk" --format missing.vlk
mkdir folder
expect directory 1 '' $'Fatal error reading file "folder" (Is a directory)\n' "$velk" --format -l folder
expect no_file 1 "$usage" '' "$velk" --format
expect two_files_to_print 1 "$usage" '' "$velk" --format clean.vlk messy.vlk
expect rewrite_standard_input 1 "$usage" "$velk: '--format -w' cannot rewrite standard input; see $velk --help"$'\n' \
    "$velk" --format -w -
expect after_another_option 1 "$usage" "$velk: option '--format' must be the first argument; see $velk --help"$'\n' \
    "$velk" --check --format clean.vlk

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
