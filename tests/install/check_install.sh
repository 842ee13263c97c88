#!/usr/bin/env bash
# Installs velk from a build directory into a temporary prefix, then builds
# the embedding examples against the installed package (with CMake's
# find_package and, where pkg-config exists, with pkg-config) and runs them:
# the C++ one on the static library and on the shared one, the C one on the
# shared library, and the Python one through ctypes (check_hosts.sh).
#   check_install.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null
for installed in bin/velk include/velk/velk.h include/velk/velk_c.h include/velk/export.h share/man/man1/velk.1 \
    share/doc/velk/language.md; do
    [ -e "$prefix/$installed" ] || { echo "not installed: $installed"; exit 1; }
done
libdir=$(dirname "$(find "$prefix" -name libvelk.a | head -n 1)")
# The shared library under its soname, beside the static one.
soname=$(objdump -p "$libdir/libvelk.so" | awk '/SONAME/ { print $2 }')
[ -e "$libdir/$soname" ] && [[ $soname =~ ^libvelk\.so\.[0-9]+\.[0-9]+$ ]] || { echo "bad soname: $soname"; exit 1; }
[ "$("$prefix/bin/velk" "$root/examples/hello.vlk")" = $'Hello, world!\n1' ] || { echo "installed velk fails"; exit 1; }

cmake -S "$root/examples/embed" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/cmake" > /dev/null
"$work/cmake/embed" > "$work/out.txt"
diff "$root/examples/embed/expected.txt" "$work/out.txt"
cmake -S "$root/examples/embed_c" -B "$work/cmake-c" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/cmake-c" > /dev/null
"$work/cmake-c/embed_c" | diff "$root/examples/embed_c/expected.txt" -
bash "$root/tests/install/check_hosts.sh" "$prefix/include" "$libdir"

if command -v pkg-config > /dev/null; then
    export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/lib64/pkgconfig:$prefix/lib/x86_64-linux-gnu/pkgconfig"
    # shellcheck disable=SC2046
    g++ "$root/examples/embed/embed.cpp" -o "$work/embed-pc" $(pkg-config --cflags --libs velk)
    # -lvelk finds the shared library first.
    LD_LIBRARY_PATH="$libdir" "$work/embed-pc" | diff "$root/examples/embed/expected.txt" -
    # shellcheck disable=SC2046
    cc -std=c11 "$root/examples/embed_c/embed.c" -o "$work/embed-c-pc" $(pkg-config --cflags --libs velk-c)
    LD_LIBRARY_PATH="$libdir" "$work/embed-c-pc" | diff "$root/examples/embed_c/expected.txt" -
fi
echo "install and embed: passed"
