#!/usr/bin/env bash
# Checks what velk's shared library shows the programs that load it: a
# soname with the version (libvelk.so.MAJOR.MINOR), and no symbol but the
# embedding interface, the C one (velk_...) and the C++ one (velk::value,
# velk::interpreter and the sinks): nothing of the core, and nothing of the
# standard library's templates.
#   check_exports.sh LIBRARY
set -euo pipefail
library=$1
soname=$(objdump -p "$library" | awk '/SONAME/ { print $2 }')
[[ $soname =~ ^libvelk\.so\.[0-9]+\.[0-9]+$ ]] || { echo "soname is '$soname', not libvelk.so.MAJOR.MINOR"; exit 1; }
symbols=$(nm -D --defined-only "$library" | awk '{ print $3 }' | c++filt | sed 's/@.*//')
allowed='^(velk_[a-z_]+|velk::(value|interpreter|text_sink|stdio_sink|ostream_sink)::.*|(typeinfo|typeinfo name|vtable) for velk::[a-z_]+_sink|VELK_[0-9_.]+)$'
stray=$(grep -Ev "$allowed" <<< "$symbols" || true)
[ -z "$stray" ] || { echo "exported, but not of the interface:"; echo "$stray"; exit 1; }
for needed in velk_new velk_run velk_call velk_define 'velk::interpreter::call(' 'velk::value::as_integer('; do
    grep -qF "$needed" <<< "$symbols" || { echo "not exported: $needed"; exit 1; }
done
echo "exports of $soname: $(wc -l <<< "$symbols") symbols, all of the interface"
