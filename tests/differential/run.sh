#!/usr/bin/env bash
# Differential test: runs random programs through two velk binaries and
# compares standard output, standard error and exit status byte for byte.
#   run.sh REFERENCE_VELK NEW_VELK COUNT [FIRST_SEED]
# Programs come from generate.py with seeds FIRST_SEED (default 1) onward.
# A program the reference does not finish within the time limit is skipped
# (and counted). A program on which the reference ran out of stack (its last
# line "Fatal error: stack overflow") while the new binary still ran at the
# time limit is an endless recursion of tail calls, which the new core runs
# like a loop: it is counted apart (endless), not as a mismatch. On
# mismatches it prints, for the first few, the seed, where the program was
# kept and a unified diff of what differs, and exits 1.
# Environment:
#   VELK_DIFF_TIMEOUT    seconds allowed per run (default 5)
#   VELK_DIFF_JOBS       programs run at once (default: nproc)
#   VELK_DIFF_REPORT     mismatches reported in full (default 3)
#   VELK_DIFF_MEMORY_KB  address-space limit per run, 0 for none (default 4 GiB)
#   VELK_DIFF_KEEP       directory for failing programs (default: a new temp dir)
#   VELK_DIFF_PROGRAMS   which programs: "general" (default) or "tail", the
#                        programs dense in tail calls (generate.py --tail)
set -u

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: $0 REFERENCE_VELK NEW_VELK COUNT [FIRST_SEED]" >&2
    exit 2
fi
for binary in "$1" "$2"; do
    if [ ! -x "$binary" ] || [ -d "$binary" ]; then
        echo "$0: $binary is not an executable" >&2
        exit 2
    fi
done
reference=$(realpath "$1")
candidate=$(realpath "$2")
count=$3
first=${4:-1}
case "$count$first" in *[!0-9]*) echo "$0: COUNT and FIRST_SEED are whole numbers" >&2; exit 2 ;; esac
if [ "$count" -eq 0 ]; then
    echo "differential: no programs to run"
    exit 0
fi

here=$(cd "$(dirname "$0")" && pwd)
timeout_s=${VELK_DIFF_TIMEOUT:-5}
jobs=${VELK_DIFF_JOBS:-$(nproc)}
report=${VELK_DIFF_REPORT:-3}
memory_kb=${VELK_DIFF_MEMORY_KB:-4194304}
case "${VELK_DIFF_PROGRAMS:-general}" in
    general) programs=() ;;
    tail) programs=(--tail) ;;
    *) echo "$0: VELK_DIFF_PROGRAMS is general or tail" >&2; exit 2 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-differential.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/programs" "$work/runs"

# Generate in a few processes at once: starting Python is the slow part.
chunks=$(( jobs < count ? jobs : count ))
[ "$chunks" -ge 1 ] || chunks=1
per=$(( (count + chunks - 1) / chunks ))
pids=()
for (( start = first; start < first + count; start += per )); do
    n=$(( first + count - start < per ? first + count - start : per ))
    python3 "$here/generate.py" "${programs[@]}" --batch "$start" "$n" "$work/programs" &
    pids+=($!)
done
generated=true
for pid in "${pids[@]}"; do
    wait "$pid" || generated=false
done
if ! $generated; then
    echo "$0: generate.py failed" >&2
    exit 2
fi

# One program, both binaries. Prints "ok SEED", "skip SEED", "endless SEED"
# or "fail SEED".
run_one() {
    local seed=$1 dir="$work/runs/$1" side binary status
    mkdir "$dir"
    for side in reference candidate; do
        binary=$reference
        [ "$side" = candidate ] && binary=$candidate
        mkdir "$dir/$side"
        cp "$work/programs/$seed.vlk" "$dir/$side/program.vlk"
        (
            cd "$dir/$side" || exit 125
            [ "$memory_kb" -gt 0 ] && ulimit -v "$memory_kb"
            exec timeout -k 1 "$timeout_s" bash -c 'exec -a velk "$0" program.vlk' "$binary"
        ) > "$dir/$side/stdout" 2> "$dir/$side/stderr" < /dev/null
        status=$?
        echo "$status" > "$dir/$side/status"
        if [ "$side" = reference ] && { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; }; then
            echo "skip $seed"
            rm -rf "$dir"
            return
        fi
    done
    if [ "$(cat "$dir/reference/status")" -eq 1 ] &&
        [ "$(tail -n 1 "$dir/reference/stderr")" = "Fatal error: stack overflow" ] &&
        { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; }; then
        echo "endless $seed"
        rm -rf "$dir"
    elif cmp -s "$dir/reference/stdout" "$dir/candidate/stdout" &&
        cmp -s "$dir/reference/stderr" "$dir/candidate/stderr" &&
        cmp -s "$dir/reference/status" "$dir/candidate/status"; then
        echo "ok $seed"
        rm -rf "$dir"
    else
        echo "fail $seed"
    fi
}
export -f run_one
export work reference candidate timeout_s memory_kb

seq "$first" $(( first + count - 1 )) | xargs -P "$jobs" -n 1 bash -c 'run_one "$1"' _ > "$work/results"

ran=$(grep -c '^ok \|^fail ' "$work/results")
skipped=$(grep -c '^skip ' "$work/results")
endless=$(grep -c '^endless ' "$work/results")
failed_seeds=$(sed -n 's/^fail //p' "$work/results" | sort -n)
failed=$(printf '%s' "$failed_seeds" | grep -c .)
missing=$(( count - ran - skipped - endless ))

if [ "$failed" -gt 0 ]; then
    keep=${VELK_DIFF_KEEP:-$(mktemp -d "${TMPDIR:-/tmp}/velk-differential-failures.XXXXXX")}
    mkdir -p "$keep"
    shown=0
    for seed in $failed_seeds; do
        dir="$work/runs/$seed"
        cp "$work/programs/$seed.vlk" "$keep/$seed.vlk"
        for side in reference candidate; do
            for part in stdout stderr status; do
                cp "$dir/$side/$part" "$keep/$seed.$side.$part"
            done
        done
        [ "$shown" -ge "$report" ] && continue
        shown=$(( shown + 1 ))
        echo "== mismatch: seed $seed, program $keep/$seed.vlk"
        echo "   (regenerate it: python3 $here/generate.py ${programs[*]} $seed;" \
             "shrink it: python3 $here/reduce.py ${programs[*]} $reference $candidate $seed)"
        case "$(cat "$dir/candidate/status")" in
            124 | 137) echo "   (the new binary did not finish within $timeout_s s)" ;;
        esac
        for part in stdout stderr status; do
            if ! cmp -s "$dir/reference/$part" "$dir/candidate/$part"; then
                echo "-- $part (--- reference, +++ new)"
                diff -u --text --label "reference $part" --label "new $part" \
                    "$dir/reference/$part" "$dir/candidate/$part" | head -n 60
            fi
        done
    done
    [ "$failed" -gt "$shown" ] && echo "== ... and $(( failed - shown )) more; all kept in $keep"
fi

echo "differential: $ran programs run, $skipped skipped (the reference timed out), $endless endless" \
     "(a tail recursion the reference ran out of stack on), $failed mismatched (seeds $first to $(( first + count - 1 )))"
if [ "$missing" -ne 0 ]; then
    echo "$0: $missing programs gave no result" >&2
    exit 2
fi
[ "$failed" -eq 0 ]
