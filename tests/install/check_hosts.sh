#!/usr/bin/env bash
# Builds the C host (examples/embed_c) with the C compiler alone and runs the
# Python host (examples/embed_python, ctypes) on velk's shared library, and
# compares what each prints with its expected.txt.
#   check_hosts.sh INCLUDE_DIR LIBRARY_DIR
# (a build tree: ROOT/include BUILD; an installed one: PREFIX/include PREFIX/lib)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
include=$1
libdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
library=$(ls "$libdir"/libvelk.so.*.* 2> /dev/null | head -n 1 || true)
[ -n "$library" ] || { echo "no libvelk.so.MAJOR.MINOR in $libdir"; exit 1; }

cc -std=c11 -Wall -Wextra -Werror -I"$include" "$root/examples/embed_c/embed.c" -o "$work/embed_c" \
    -L"$libdir" -lvelk
LD_LIBRARY_PATH="$libdir" "$work/embed_c" > "$work/c.txt"
diff "$root/examples/embed_c/expected.txt" "$work/c.txt"

env -u PYTHONUNBUFFERED python3 "$root/examples/embed_python/embed.py" "$library" > "$work/python.txt"
diff "$root/examples/embed_python/expected.txt" "$work/python.txt"
echo "C and Python hosts: passed"
