#!/usr/bin/env bash
# Builds the fuzzer (clang, ASan, UBSan) and runs it from a seed corpus made
# of every golden script, for the given number of seconds. Exits non-zero on
# any finding; the crashing input is left in the artifacts directory.
#   fuzz/run.sh SECONDS [BUILD_DIR] [JOBS]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${2:-$root/build-fuzz}" && cd "${2:-$root/build-fuzz}" && pwd)
jobs=${3:-1}
CXX=clang++ cmake -S "$root" -B "$build" -DVELK_FUZZ=ON -DVELK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)" --target velk_fuzz_script > /dev/null
corpus=$build/corpus
artifacts=$build/artifacts
mkdir -p "$corpus" "$artifacts"
find "$root/tests/golden" "$root/examples" -name '*.vlk' -size -64k -exec cp {} "$corpus/" \;
cp "$root"/fuzz/regressions/* "$corpus/" 2>/dev/null || true
cd "$build"
# Deep recursions allocate at every level; short allocation stacks keep
# AddressSanitizer's bookkeeping from dominating the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=4:detect_leaks=1}
"$build/velk_fuzz_script" -max_total_time="$seconds" -timeout=25 -report_slow_units=25 -rss_limit_mb=4096 -max_len=4096 \
    -dict="$root/fuzz/velk.dict" -artifact_prefix="$artifacts/" -jobs="$jobs" -workers="$jobs" \
    -print_final_stats=1 "$corpus" 2>&1 | tail -n 25
