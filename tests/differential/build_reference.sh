#!/usr/bin/env bash
# Builds the reference velk, the one the differential test compares against:
#   build_reference.sh BUILD_DIR
# The reference commit's tree is exported to BUILD_DIR/source and built in
# BUILD_DIR (Release, no tests); the last line printed is the binary's path,
# BUILD_DIR/velk. Running it again rebuilds only if needed.
set -euo pipefail

# the last commit of the tree-walking core; its behaviour is the reference
reference_commit=d998ad4

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build_dir=$1
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)

if ! git -C "$repo" cat-file -e "$reference_commit^{commit}" 2>/dev/null; then
    if [ "$(git -C "$repo" rev-parse --is-shallow-repository)" = true ]; then
        echo "$0: shallow clone without $reference_commit; fetching the full history" >&2
        git -C "$repo" fetch --unshallow >&2 || {
            echo "$0: could not fetch the history; the reference build needs commit $reference_commit" \
                 "(clone without --depth, or run git fetch --unshallow)" >&2
            exit 1
        }
    fi
    if ! git -C "$repo" cat-file -e "$reference_commit^{commit}" 2>/dev/null; then
        echo "$0: commit $reference_commit is not in $repo; the reference build needs it" \
             "(a clone of main with its full history has it)" >&2
        exit 1
    fi
fi
full_commit=$(git -C "$repo" rev-parse "$reference_commit^{commit}")

mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
source_dir=$build_dir/source
stamp=$build_dir/reference-commit
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$full_commit" ] || [ ! -f "$source_dir/CMakeLists.txt" ]; then
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    git -C "$repo" archive "$full_commit" | tar -x -C "$source_dir"
    echo "$full_commit" > "$stamp"
fi

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_TESTS=OFF >&2
cmake --build "$build_dir" -j "$(nproc)" --target velk >&2
echo "$build_dir/velk"
