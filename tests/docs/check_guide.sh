#!/usr/bin/env bash
# Checks that every example in the language guide is a file the test suite
# runs: a fenced block preceded by "<!-- file: PATH -->" must hold exactly
# the contents of PATH (relative to the project root).
#   check_guide.sh ROOT GUIDE
set -u
root=$1
guide=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 checked=0 path="" inside=0
while IFS= read -r line || [ -n "$line" ]; do
    if [ $inside = 1 ]; then
        if [ "$line" = '```' ]; then
            inside=0
            checked=$((checked + 1))
            if [ ! -f "$root/$path" ]; then
                echo "the guide shows $path, which does not exist"; failures=$((failures + 1))
            elif ! diff <(cat "$root/$path"; echo) <(cat "$work/block") > /dev/null &&
                 ! diff "$root/$path" "$work/block" > /dev/null; then
                echo "the guide's copy of $path differs from the file:"
                diff "$root/$path" "$work/block" | head -n 10
                failures=$((failures + 1))
            fi
            path=""
        else
            printf '%s\n' "$line" >> "$work/block"
        fi
    elif [[ "$line" =~ ^\<\!--\ file:\ (.*)\ --\>$ ]]; then
        path=${BASH_REMATCH[1]}
    elif [ -n "$path" ] && [[ "$line" == '```'* ]]; then
        inside=1
        : > "$work/block"
    fi
done < "$guide"
echo "guide: $checked examples checked, $failures differ"
[ $checked -gt 0 ] && [ $failures = 0 ]
