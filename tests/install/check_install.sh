#!/usr/bin/env bash
# Installs velk from a build directory into a temporary prefix, then builds
# the embedding example against the installed package (with CMake's
# find_package and, where pkg-config exists, with pkg-config) and runs it.
#   check_install.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
for installed in bin/velk include/velk/velk.h share/man/man1/velk.1 share/doc/velk/language.md; do
    [ -e "$prefix/$installed" ] || { echo "not installed: $installed"; exit 1; }
done
[ "$("$prefix/bin/velk" "$root/examples/hello.vlk")" = $'Hello, world!\n1' ] || { echo "installed velk fails"; exit 1; }

cmake -S "$root/examples/embed" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/cmake" > /dev/null
"$work/cmake/embed" > "$work/out.txt"
diff "$root/examples/embed/expected.txt" "$work/out.txt"

if command -v pkg-config > /dev/null; then
    export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/lib64/pkgconfig:$prefix/lib/x86_64-linux-gnu/pkgconfig"
    # shellcheck disable=SC2046
    g++ "$root/examples/embed/embed.cpp" -o "$work/embed-pc" $(pkg-config --cflags --libs velk)
    "$work/embed-pc" | diff "$root/examples/embed/expected.txt" -
fi
echo "install and embed: passed"
