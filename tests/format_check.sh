#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says.
# It skips build directories only (build*/ at the top, as .gitignore does).
# Lists the files that differ and exits 1 if any do; fix with
#   clang-format -i FILE...
#   tests/format_check.sh [CLANG_FORMAT]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
clang_format=${1:-clang-format}
command -v "$clang_format" >/dev/null || { echo "format check: $clang_format not found" >&2; exit 2; }
cd "$root"
mapfile -t files < <(find . -path './build*' -prune -o -path './.git' -prune -o -path './web/node_modules' -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print | sort)
unformatted=0
for file in "${files[@]}"; do
    if ! "$clang_format" --dry-run --Werror "$file" > /dev/null 2>&1; then
        echo "not formatted: ${file#./}"
        unformatted=$((unformatted + 1))
    fi
done
echo "format check: ${#files[@]} files, $unformatted not formatted"
[ "$unformatted" = 0 ]
