#!/usr/bin/env bash
# Builds the fuzzers (clang, ASan, UBSan) and runs each for its share of the
# given number of seconds: scripts through the interpreter (fuzz_script.cpp),
# calls on the embedding interface (fuzz_host.cpp) and the command line's
# loading of a script (fuzz_loading.cpp) two fifths each. Each has
# a corpus of its own in BUILD_DIR, seeded with the golden scripts and the
# examples (scripts, loading) and with its regression inputs. Exits non-zero
# on any finding; the failing input is left in BUILD_DIR/artifacts, its name
# starting with the harness's (script-, host-, loading-, format-, lsp-). The
# formatter's harness (fuzz_format.cpp) runs two fifths more, after them, on
# the same seeds as loading, its regression inputs and its corpus
# (fuzz/corpus/format, kept from longer runs); where the fuzz build has the
# language server, its input (fuzz_lsp.cpp) two fifths more, from its
# sessions and regression inputs.
#   fuzz/run.sh SECONDS [BUILD_DIR] [JOBS]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${2:-$root/build-fuzz}" && cd "${2:-$root/build-fuzz}" && pwd)
jobs=${3:-1}
CXX=clang++ cmake -S "$root" -B "$build" -DVELK_FUZZ=ON -DVELK_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)" --target velk_fuzz_script velk_fuzz_host velk_fuzz_loading > /dev/null
artifacts=$build/artifacts
mkdir -p "$artifacts"

seed_scripts() {
    find "$root/tests/golden" "$root/examples" -name '*.vlk' -size -64k -exec cp {} "$1/" \;
}
mkdir -p "$build/corpus" "$build/corpus-host" "$build/corpus-loading"
seed_scripts "$build/corpus"
cp "$root"/fuzz/regressions/*.vlk "$build/corpus/"
cp "$root"/fuzz/regressions/host/*.calls "$build/corpus-host/"
seed_scripts "$build/corpus-loading"
cp "$root"/fuzz/regressions/loading/*.vlk "$build/corpus-loading/"
# The language's words, and the harness's own for the other two.
cat "$root/fuzz/velk.dict" "$root/fuzz/host.dict" > "$build/host.dict"
cat "$root/fuzz/velk.dict" "$root/fuzz/loading.dict" > "$build/loading.dict"

cd "$build"
# Deep recursions allocate at every level; short allocation stacks keep
# AddressSanitizer's bookkeeping from dominating the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=4:detect_leaks=1}
# fuzz NAME SECONDS CORPUS DICTIONARY MAX_LEN [MORE_FLAGS...]
fuzz() {
    echo "== velk_fuzz_$1, $2 s"
    "$build/velk_fuzz_$1" -max_total_time="$2" -timeout=25 -report_slow_units=25 -rss_limit_mb=4096 -max_len="$5" \
        -dict="$4" -artifact_prefix="$artifacts/$1-" -jobs="$jobs" -workers="$jobs" \
        -print_final_stats=1 "${@:6}" "$3" 2>&1 | tail -n 25
}
share=$(( seconds >= 5 ? seconds / 5 : 1 ))
failed=0
fuzz script $(( seconds > 3 * share ? seconds - 3 * share : 1 )) "$build/corpus" "$root/fuzz/velk.dict" 4096 || failed=1
fuzz host $(( 2 * share )) "$build/corpus-host" "$build/host.dict" 4096 || failed=1
fuzz loading $(( 2 * share )) "$build/corpus-loading" "$build/loading.dict" 8192 || failed=1

# The formatter, self-contained: its build, corpus and run.
cmake --build "$build" -j "$(nproc)" --target velk_fuzz_format > /dev/null
mkdir -p "$build/corpus-format"
seed_scripts "$build/corpus-format"
cp "$root"/fuzz/regressions/format/*.vlk "$root"/fuzz/corpus/format/*.vlk "$build/corpus-format/"
fuzz format $(( 2 * share )) "$build/corpus-format" "$root/fuzz/velk.dict" 4096 || failed=1

# The language server, where the fuzz build has it.
if [ -x "$build/velk_fuzz_lsp" ]; then
    mkdir -p "$build/corpus-lsp"
    cp "$root"/fuzz/regressions/lsp/* "$build/corpus-lsp/"
    cat "$root/fuzz/velk.dict" "$root/fuzz/lsp.dict" > "$build/lsp.dict"
    # The server's log lines (its standard error) would drown the fuzzer's.
    fuzz lsp $(( 2 * share )) "$build/corpus-lsp" "$build/lsp.dict" 16384 -close_fd_mask=2 || failed=1
fi
exit "$failed"
