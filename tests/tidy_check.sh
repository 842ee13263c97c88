#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over every source file of
# the tree that BUILD_DIR compiles (its compile_commands.json: configure it
# with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON, as the dev preset does). Any
# finding is an error: the output lists it, and the exit status is 1.
#   tests/tidy_check.sh BUILD_DIR [JOBS]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: tests/tidy_check.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
command -v clang-tidy >/dev/null || { echo "tidy check: clang-tidy not found" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "tidy check: no $build/compile_commands.json" >&2; exit 2; }
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' | while read -r file; do
    grep -q "\"file\": \"$root/$file\"" "$build/compile_commands.json" && echo "$file"
done)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build's flags are gcc's; clang does not know all of them (-Wno-restrict).
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 2 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option > "$log" 2>/dev/null
findings=$(grep -cE '(warning|error): ' "$log")
[ "$findings" = 0 ] || cat "$log"
echo "tidy check: ${#files[@]} files, $findings findings"
[ "$findings" = 0 ]
