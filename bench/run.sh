#!/usr/bin/env bash
# The velk benchmark suite (see bench/README.md).
#
#   bench/run.sh [options] [VELK]
#
# VELK is the interpreter to measure (default: build/velk under the repository
# root). Options:
#   --quick            run every workload once at a small size and check its
#                      output; exit 1 on any mismatch (needs neither hyperfine
#                      nor python3 nor lua5.4)
#   --sizes SET        full (the default), medium or small (the --quick sizes);
#                      also read from VELK_BENCH_SIZES, except by --quick
#   --only NAMES       comma-separated workloads: fib,ackermann,tak,closure,
#                      five_params,tree,if_chain,even_odd,startup,deep,output,
#                      load,pass_function,nest,errors (load and nest bring
#                      their half-size variant, pass_function brings
#                      pass_integer)
#   --baseline VELK2   also time a second interpreter (a "before" column)
#   --runs N           timed runs per command (default: from the first run's
#                      duration, 30 for the fastest down to 2; past a minute,
#                      the first run alone)
#   --keep DIR         keep the generated scripts and hyperfine's JSON in DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
die() { echo "bench/run.sh: $*" >&2; exit 2; }

quick=0 sizes="" only="" baseline="" velk="" runs="" keep=""
while [ $# -gt 0 ]; do
    case $1 in
    --quick) quick=1 ;;
    --sizes) [ $# -ge 2 ] || die "--sizes needs a value"; sizes=$2; shift ;;
    --sizes=*) sizes=${1#*=} ;;
    --only) [ $# -ge 2 ] || die "--only needs a value"; only=$2; shift ;;
    --only=*) only=${1#*=} ;;
    --baseline) [ $# -ge 2 ] || die "--baseline needs a value"; baseline=$2; shift ;;
    --baseline=*) baseline=${1#*=} ;;
    --runs) [ $# -ge 2 ] || die "--runs needs a value"; runs=$2; shift ;;
    --runs=*) runs=${1#*=} ;;
    --keep) [ $# -ge 2 ] || die "--keep needs a value"; keep=$2; shift ;;
    --keep=*) keep=${1#*=} ;;
    -h | --help) usage; exit 0 ;;
    -*) die "unknown option $1 (try --help)" ;;
    *) [ -z "$velk" ] || die "one interpreter only (use --baseline for a second)"; velk=$1 ;;
    esac
    shift
done
case $runs in '' | [1-9] | [1-9][0-9]) ;; *) die "--runs takes a number from 1 to 99" ;; esac

absolute() { printf '%s/%s\n' "$(cd "$(dirname "$1")" && pwd)" "$(basename "$1")"; }
velk=$(absolute "${velk:-$root/build/velk}")
[ -x "$velk" ] || die "no interpreter at $velk (build one first; see bench/README.md)"
if [ -n "$baseline" ]; then
    baseline=$(absolute "$baseline")
    [ -x "$baseline" ] || die "no interpreter at $baseline"
fi

# VELK_BENCH_SIZES never changes what --quick checks.
[ -n "$sizes" ] || { [ $quick = 1 ] && sizes=small || sizes=${VELK_BENCH_SIZES:-full}; }
case $sizes in
full) fib_n=30 deep_n=1000000 output_n=20 load_n=100000 pass_n=20000 nest_n=100000 errors_n=10485760 ;;
medium) fib_n=25 deep_n=200000 output_n=16 load_n=20000 pass_n=4000 nest_n=20000 errors_n=1048576 ;;
small) fib_n=15 deep_n=10000 output_n=10 load_n=1000 pass_n=500 nest_n=1000 errors_n=10240 ;;
esac
# The call-heavy workloads: Ackermann's m is 3, tak runs tak(3N, 2N, N), the
# tree-shaped ones are a recursion N deep, even/odd is N deep.
case $sizes in
full) ack_n=9 tak_n=7 closure_n=20 five_n=20 tree_n=21 chain_n=19 even_odd_n=1000000 ;;
medium) ack_n=7 tak_n=5 closure_n=16 five_n=16 tree_n=17 chain_n=15 even_odd_n=200000 ;;
small) ack_n=3 tak_n=3 closure_n=8 five_n=8 tree_n=8 chain_n=8 even_odd_n=10000 ;;
*) die "--sizes takes full, medium or small" ;;
esac

families="fib ackermann tak closure five_params tree if_chain even_odd startup deep output load pass_function nest errors"
if [ -n "$only" ]; then
    for f in ${only//,/ }; do
        case " $families pass_integer " in *" $f "*) ;; *) die "unknown workload $f" ;; esac
    done
fi
workloads=""
for f in $families; do
    if [ -n "$only" ]; then
        case ",$only," in *",$f,"*) ;; *",pass_integer,"*) [ $f = pass_function ] || continue ;; *) continue ;; esac
    fi
    case $f in
    load | nest) workloads+=" $f"; [ $quick = 1 ] || workloads+=" ${f}_half" ;;
    pass_function) workloads+=" pass_function pass_integer" ;;
    *) workloads+=" $f" ;;
    esac
done

# CPython with PYTHONUNBUFFERED=1 makes one system call per printed line. It is
# removed here rather than by an env in front of every command, whose own
# start-up would weigh in a time of a few milliseconds.
python_unbuffered=${PYTHONUNBUFFERED:-}
unset PYTHONUNBUFFERED

if [ -n "$keep" ]; then
    mkdir -p "$keep"; work=$(cd "$keep" && pwd)
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/velk-bench.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi

# --- the workloads -----------------------------------------------------------

# resize FILE FULL N DEST: a committed workload with its size FULL (a number
# written once in it) replaced by N.
resize() {
    local src=$here/workloads/$1
    [ "$(grep -ow -- "$2" "$src" | wc -l)" = 1 ] || die "$src must contain the size $2 exactly once"
    sed "s/\\b$2\\b/$3/" "$src" > "$4"
}
thousands() { printf '%s' "$1" | sed ':a; s/\B[0-9]\{3\}\>/,&/; ta'; }
fib_value() { awk -v n="$1" 'BEGIN { a = 1; b = 1; for (i = 2; i < n; i++) { t = a + b; a = b; b = t } printf "%d\n", b }'; }
# What the call-heavy workloads print, computed here another way (closed forms,
# or the same recursion memoised).
ack_value() { awk -v n="$1" 'BEGIN { printf "%d\n", 2 ^ (n + 3) - 3 }'; }  # ack(3, n)
tak_value() {  # tak(3n, 2n, n)
    awk -v n="$1" '
    function tak(x, y, z,   k) {
        k = x "," y "," z
        if (!(k in memo)) memo[k] = y < x ? tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) : z
        return memo[k]
    }
    BEGIN { printf "%d\n", tak(3 * n, 2 * n, n) }'
}
closure_value() { awk -v d="$1" 'BEGIN { printf "%d\n", 2 ^ (d + 1) - d - 2 }'; }  # the sum of d over every call
five_value() {  # the arguments are 1, 10, 100, 1000 rotated by 1 to the left or the right at each level
    awk -v d="$1" '
    function five(d, r,   k) {
        k = d "," r
        if (!(k in memo)) memo[k] = d ? five(d - 1, (r + 1) % 4) + five(d - 1, (r + 3) % 4) : v[r] - v[(r + 3) % 4]
        return memo[k]
    }
    BEGIN { v[0] = 1; v[1] = 10; v[2] = 100; v[3] = 1000; printf "%d\n", five(d, 0) }'
}
tree_value() { awk -v d="$1" 'BEGIN { printf "%d\n", 2 ^ (d + 1) - 1 }'; }  # the number of calls

# prepare W: writes W.vlk (and W.py, W.lua where there is a peer) and the
# expected standard output W.expect into $work; sets label, size (the size
# variable's value) and peer_args (extra arguments for the peers).
prepare() {
    local w=$1 n
    peer_args=""
    case $w in
    fib)
        n=$fib_n label="fib($n)"
        for x in vlk py lua; do resize fib.$x 30 "$n" "$work/fib.$x"; done
        fib_value "$n" > "$work/fib.expect" ;;
    deep)
        n=$deep_n label="deep $(thousands "$n")"
        for x in vlk py lua; do resize deep.$x 1000000 "$n" "$work/deep.$x"; done
        echo "$n" > "$work/deep.expect" ;;
    ackermann)
        n=$ack_n label="ackermann(3, $n)"
        for x in vlk py lua; do resize ackermann.$x 9 "$n" "$work/ackermann.$x"; done
        ack_value "$n" > "$work/ackermann.expect" ;;
    tak)
        n=$tak_n label="tak($((3 * n)), $((2 * n)), $n) with less"
        for x in vlk py lua; do resize tak.$x 7 "$n" "$work/tak.$x"; done
        tak_value "$n" > "$work/tak.expect" ;;
    closure)
        n=$closure_n label="closure per call, depth $n"
        for x in vlk py lua; do resize closure.$x 20 "$n" "$work/closure.$x"; done
        closure_value "$n" > "$work/closure.expect" ;;
    five_params)
        n=$five_n label="five parameters, depth $n"
        for x in vlk py lua; do resize five_params.$x 20 "$n" "$work/five_params.$x"; done
        five_value "$n" > "$work/five_params.expect" ;;
    tree)
        n=$tree_n label="tree 2^$((n + 1)) calls"
        for x in vlk py lua; do resize tree.$x 21 "$n" "$work/tree.$x"; done
        tree_value "$n" > "$work/tree.expect" ;;
    if_chain)
        n=$chain_n label="if_chain of 20, depth $n"
        for x in vlk py lua; do resize if_chain.$x 19 "$n" "$work/if_chain.$x"; done
        echo $((1 << n)) > "$work/if_chain.expect" ;;
    even_odd)
        n=$even_odd_n label="even/odd 4 x $(thousands "$n")"
        for x in vlk py lua; do resize even_odd.$x 1000000 "$n" "$work/even_odd.$x"; done
        echo 2 > "$work/even_odd.expect" ;;  # even(n) + odd(n) + even(n + 1) + odd(n + 1)
    startup)
        n=0 label="start-up (puts(\"hi\"))"
        cp "$here/workloads/startup.vlk" "$here/workloads/startup.py" "$here/workloads/startup.lua" "$work/"
        echo hi > "$work/startup.expect" ;;
    output)
        n=$output_n label="output 2^$n lines"
        for x in vlk py lua; do resize output.$x 20 "$n" "$work/output.$x"; done
        seq 0 $(((1 << n) - 1)) | sed 's/^/line /' > "$work/output.expect" ;;
    pass_function | pass_integer)
        n=$pass_n label="$w $(thousands "$n")"
        for x in vlk py lua; do resize $w.$x 20000 "$n" "$work/$w.$x"; done
        echo "$n" > "$work/$w.expect" ;;
    load | load_half)
        n=$load_n; [ $w = load ] || n=$((n / 2))
        bash "$here/gen.sh" load "$n" "$work"
        for x in vlk py lua; do mv "$work/load-$n.$x" "$work/$w.$x"; done
        bash "$here/gen.sh" load-sum "$n" > "$work/$w.expect"
        label="load $(thousands "$n") ($(awk -v b="$(wc -c < "$work/$w.vlk")" 'BEGIN { if (b < 1e6) printf "%.0f kB", b / 1e3; else printf "%.1f MB", b / 1e6 }'))" ;;
    nest | nest_half)
        n=$nest_n; [ $w = nest ] || n=$((n / 2))
        bash "$here/gen.sh" nest "$n" "$work"
        mv "$work/nest-$n.vlk" "$work/$w.vlk"
        : > "$work/$w.expect"
        label="nest $(thousands "$n")" ;;
    errors)
        n=$errors_n
        bash "$here/gen.sh" errors "$n" "$work"
        mv "$work/errors-$n.vlk" "$work/errors.vlk"
        cp "$here/workloads/errors.py" "$here/workloads/errors.lua" "$work/"
        peer_args=$work/errors.vlk
        : > "$work/errors.expect"
        if [ $((n % 1048576)) = 0 ]; then label="errors $((n / 1048576)) MiB"
        elif [ $((n % 1024)) = 0 ]; then label="errors $((n / 1024)) KiB"
        else label="errors $n bytes"; fi ;;
    esac
    size=$n
    # velk prints the value of the last statement after what the script printed:
    # mostly the 1 that puts returns after printing one argument.
    case $w in
    nest*) echo 7 > "$work/$w.expect-velk" ;;
    errors) echo > "$work/$w.expect-velk" ;;
    output) { cat "$work/$w.expect"; echo 2; } > "$work/$w.expect-velk" ;;  # puts("line ", index) returns 2
    *) { cat "$work/$w.expect"; echo 1; } > "$work/$w.expect-velk" ;;
    esac
}

# argv_for ENGINE W: sets argv to the command line that runs W.
argv_for() {
    local w=$2
    case $1 in
    velk) argv=("$velk" "$work/$w.vlk") ;;
    before) argv=("$baseline" "$work/$w.vlk") ;;
    python3) argv=("$python" "$work/$w.py") ;;
    lua5.4) argv=("$lua" "$work/$w.lua") ;;
    luajit) argv=("$luajit" -joff "$work/$w.lua") ;;
    esac
    case $1 in python3 | lua5.4 | luajit) [ -z "$peer_args" ] || argv+=("$peer_args") ;; esac
}
has_program() {  # has_program ENGINE W
    case $1 in
    velk | before) return 0 ;;
    python3) [ -f "$work/$2.py" ] ;;
    lua5.4 | luajit) [ -f "$work/$2.lua" ] ;;
    esac
}

# check_errors_stderr FILE BYTES: velk writes two lines for each "(".
check_errors_stderr() {
    awk -v n="$2" '
        NR % 2 == 1 && $0 != "Syntax error: invalid CVelkToken" { bad = NR; exit }
        NR % 2 == 0 && $0 != "Unknown message type" { bad = NR; exit }
        END {
            if (bad) { printf "standard error, line %d: unexpected \"%s\"\n", bad, $0; exit 1 }
            if (NR != 2 * n) { printf "standard error: %d lines, expected %d\n", NR, 2 * n; exit 1 }
        }' "$1"
}

# describe_difference OUTPUT EXPECTED: the first line where they differ.
describe_difference() {
    local how line
    how=$(cmp "$1" "$2" 2>&1 | head -n 1 || true)
    case $how in
    *"which is empty"*) line=1 ;;
    *EOF*) line=$(($(printf '%s' "$how" | sed 's/.*line \([0-9]*\).*/\1/') + 1)) ;;
    *) line=$(printf '%s' "$how" | sed 's/.*line \([0-9]*\).*/\1/') ;;
    esac
    show() {
        if [ "$(wc -l < "$1")" -lt "$line" ]; then printf '(nothing)'
        else printf '"%s"' "$(sed -n "${line}p" "$1" | head -c 80)"; fi
    }
    printf 'wrong standard output, line %s: got %s, expected %s (%s lines, expected %s)' \
        "$line" "$(show "$1")" "$(show "$2")" "$(wc -l < "$1")" "$(wc -l < "$2")"
}

now() { printf '%s\n' "${EPOCHREALTIME/,/.}"; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f\n", b - a }'; }

# check_run ENGINE W: runs W once, compares its output with what it must be;
# sets check_time (seconds), check_mem (KB or "") and check_msg (the fault).
check_run() {
    local engine=$1 w=$2 expect=$work/$2.expect start rc=0 err=$work/run.err
    case $engine in velk | before) expect=$work/$w.expect-velk ;; esac
    argv_for "$engine" "$w"
    [ $w != errors ] || [ $quick = 1 ] || err=/dev/null
    check_mem="" check_msg=""
    start=$(now)
    if [ -n "${memory_tool:-}" ]; then
        "$memory_tool" -f %M -o "$work/run.mem" "${argv[@]}" > "$work/run.out" 2> "$err" || rc=$?
        check_mem=$(tail -n 1 "$work/run.mem")
    elif [ -n "${memory_python:-}" ]; then
        "$memory_python" -c '
import resource, subprocess, sys
with open(sys.argv[2], "wb") as out, open(sys.argv[3], "wb") as err:
    rc = subprocess.call(sys.argv[4:], stdout=out, stderr=err)
with open(sys.argv[1], "w") as mem:
    print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, file=mem)
sys.exit(rc)' "$work/run.mem" "$work/run.out" "$err" "${argv[@]}" || rc=$?
        check_mem=$(tail -n 1 "$work/run.mem")
    elif [ $quick = 1 ] && command -v timeout > /dev/null; then
        timeout 120 "${argv[@]}" > "$work/run.out" 2> "$err" || rc=$?
        [ $rc != 124 ] || { check_time=120; check_msg="still running after 120 s"; return 1; }
    else
        "${argv[@]}" > "$work/run.out" 2> "$err" || rc=$?
    fi
    check_time=$(elapsed "$start")
    case $check_mem in *[!0-9]* | '') check_mem="" ;; esac
    if [ $rc != 0 ]; then
        check_msg="exit status $rc"
        [ "$err" = /dev/null ] || [ ! -s "$err" ] || check_msg+=": $(head -c 200 "$err" | head -n 1 | sed "s|$work/||g")"
    elif ! cmp -s "$work/run.out" "$expect"; then
        check_msg=$(describe_difference "$work/run.out" "$expect")
    elif [ $w = errors ]; then
        [ "$err" = /dev/null ] || check_msg=$(check_errors_stderr "$err" "$size") || true
    elif [ -s "$err" ]; then
        check_msg="unexpected standard error: $(head -c 200 "$err" | head -n 1 | sed "s|$work/||g")"
    fi
    [ -z "$check_msg" ]
}

# The standard error of the errors workload is too big to keep at full size:
# its lines are checked on a 10 KiB input.
check_errors_small() {  # check_errors_small ENGINE
    local dir=$work/small-errors
    mkdir -p "$dir"
    [ -f "$dir/errors-10240.vlk" ] || bash "$here/gen.sh" errors 10240 "$dir"
    argv_for "$1" errors
    argv[$((${#argv[@]} - 1))]=$dir/errors-10240.vlk
    "${argv[@]}" > "$dir/out" 2> "$dir/err" || true
    check_errors_stderr "$dir/err" 10240
}

# --- quick mode: check every workload once ----------------------------------

if [ $quick = 1 ]; then
    echo "velk benchmark suite, quick check ($sizes sizes) of $velk"
    failed=0
    for w in $workloads; do
        prepare "$w"
        if check_run velk "$w"; then
            printf '  ok    %-28s %7.3f s\n' "$label" "$check_time"
        else
            printf '  FAIL  %-28s %s\n' "$label" "$check_msg"
            failed=1
        fi
    done
    if [ $failed = 1 ]; then echo "some workloads failed"; exit 1; fi
    echo "all workloads gave the right output"
    exit 0
fi

# --- full mode: time every workload ------------------------------------------

notes=()
note() { notes+=("$*"); }

[ -z "$python_unbuffered" ] || note "PYTHONUNBUFFERED is set here; every program runs with it removed."

hyperfine=${VELK_BENCH_HYPERFINE-$(command -v hyperfine || true)}
[ -n "$hyperfine" ] || note "hyperfine is missing: each time is a single run, not a median (apt-get install hyperfine)."
[ -z "$hyperfine" ] || [ -x "$hyperfine" ] || die "no hyperfine at $hyperfine"

# Peers are resolved to their real binaries: a python3 on PATH can be a shim
# script that adds its own startup to every run.
python=${VELK_BENCH_PYTHON:-/usr/bin/python3}
lua=${VELK_BENCH_LUA:-$(command -v lua5.4 || true)}
[ -z "$lua" ] || lua=$(readlink -f "$lua")
engines="velk"
[ -z "$baseline" ] || engines+=" before"
if [ -x "$python" ]; then engines+=" python3"; else note "python3: $python not found, column skipped (set VELK_BENCH_PYTHON)."; python=""; fi
if [ -n "$lua" ] && [ -x "$lua" ]; then engines+=" lua5.4"; else note "lua5.4: not found, column skipped (set VELK_BENCH_LUA)."; lua=""; fi
# LuaJIT's interpreter alone (-joff), for scale; its column appears only where
# it is installed.
luajit=${VELK_BENCH_LUAJIT-$(command -v luajit || true)}
[ -z "$luajit" ] || luajit=$(readlink -f "$luajit")
if [ -n "$luajit" ] && [ -x "$luajit" ]; then engines+=" luajit"; else luajit=""; fi
for p in $python $lua $luajit; do
    [ "$(head -c 2 "$p")" != "#!" ] || note "$p is a script, not a binary: its own startup is in every time."
done

memory_tool="" memory_python="" memory_how=""
if [ -x /usr/bin/time ] && /usr/bin/time -f %M -o "$work/probe.mem" true 2> /dev/null && grep -q '^[0-9][0-9]*$' "$work/probe.mem"; then
    memory_tool=/usr/bin/time memory_how="maximum resident set size from GNU time (/usr/bin/time -f %M)"
elif [ -n "$python" ]; then
    memory_python=$python memory_how="maximum resident set size from getrusage (RUSAGE_CHILDREN, through $python)"
else
    memory_how="not measured (neither GNU time nor python3)"
fi

declare -A T M
run_hyperfine() {  # run_hyperfine ENGINE W KEY: sets T[KEY] from a median
    local engine=$1 w=$2 key=$3 r=$runs warm=0 cmd="" a
    if [ -z "$hyperfine" ]; then T[$key]=$check_time last_runs=1; return; fi
    if [ -z "$r" ]; then
        # A command that takes minutes is not run again: its checked run is the time.
        r=$(awk -v t="$check_time" 'BEGIN { print (t < 0.02) ? 30 : (t < 0.2) ? 10 : (t < 2) ? 5 : (t < 15) ? 3 : (t < 60) ? 2 : 0 }')
        if [ "$r" = 0 ]; then T[$key]=$check_time last_runs=1; return; fi
        awk -v t="$check_time" 'BEGIN { exit !(t < 2) }' && warm=1
    fi
    argv_for "$engine" "$w"
    for a in "${argv[@]}"; do cmd+="'${a//\'/\'\\\'\'}' "; done
    last_runs=$r
    # No shell (-N): hyperfine would subtract its start-up, measured apart, and
    # that noise is as large as a start-up time. --output=pipe sends standard
    # output through a pipe and standard error to /dev/null.
    if "$hyperfine" -N --style basic --output=pipe --warmup "$warm" --runs "$r" \
        --export-json "$work/$key.json" -n "$key" "$cmd" >> "$work/hyperfine.log" 2>&1; then
        T[$key]=$(sed -n 's/^ *"median": *\([0-9.eE+-]*\),*$/\1/p' "$work/$key.json" | head -n 1)
    else
        T[$key]=failed
        note "$engine, $w: hyperfine failed (see $work/hyperfine.log with --keep)"
    fi
}

# A peer that cannot run the deep workload at its size is run at the largest
# depth it manages, found by bisection, and reported in a note.
probe_deep() {  # probe_deep ENGINE
    local engine=$1 x lo=0 hi=$deep_n mid
    x=$([ $engine = python3 ] && echo py || echo lua)
    cp "$work/deep.$x" "$work/deep.$x.full"
    mid=$hi
    while [ $mid -ge 1000 ]; do  # find some depth that works
        mid=$((mid / 2))
        resize deep.$x 1000000 "$mid" "$work/deep.$x"; echo "$mid" > "$work/deep.expect"
        if check_run "$engine" deep; then lo=$mid; break; fi
        hi=$mid
    done
    if [ $lo = 0 ]; then
        note "$engine cannot recurse even 1,000 deep"
    else
        while [ $((hi - lo)) -gt $((deep_n / 1000)) ]; do
            mid=$(((lo + hi) / 2))
            resize deep.$x 1000000 "$mid" "$work/deep.$x"; echo "$mid" > "$work/deep.expect"
            if check_run "$engine" deep; then lo=$mid; else hi=$mid; fi
        done
        resize deep.$x 1000000 "$lo" "$work/deep.$x"; echo "$lo" > "$work/deep.expect"
        check_run "$engine" deep || true
        run_hyperfine "$engine" deep "deep,$engine,probe"
        note "$engine runs the deep workload $(thousands "$lo") levels deep and fails at $(thousands "$hi") (by bisection); at $(thousands "$lo") it takes $(fmt_time "${T[deep,$engine,probe]}"). No ratio is given."
    fi
    mv "$work/deep.$x.full" "$work/deep.$x"; echo "$deep_n" > "$work/deep.expect"
}

fmt_time() {
    case $1 in '' | failed | wrong | skipped) printf '%s' "${1:--}"; return ;; esac
    awk -v t="$1" 'BEGIN {
        if (t < 0.01) printf "%.1f ms", t * 1000
        else if (t < 1) printf "%.0f ms", t * 1000
        else if (t < 100) printf "%.2f s", t
        else printf "%.0f s", t }'
}
fmt_ratio() {
    case $1$2 in *[!0-9.eE+-]* | '') printf '-'; return ;; esac
    [ -n "$1" ] && [ -n "$2" ] || { printf '-'; return; }
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (b <= 0) { printf "-"; exit }
        r = a / b
        if (r < 10) printf "%.2f", r; else if (r < 100) printf "%.1f", r; else printf "%.0f", r }'
}
fmt_mem() {
    [ -n "$1" ] || { printf '-'; return; }
    awk -v k="$1" 'BEGIN { m = k / 1024; if (m < 10) printf "%.1f MB", m; else printf "%.0f MB", m }'
}

echo "velk benchmark suite ($sizes sizes)" >&2
labels=()
for w in $workloads; do
    prepare "$w"
    labels+=("$w=$label")
    for e in $engines; do
        has_program "$e" "$w" || continue
        printf '  %-28s %-8s ' "$label" "$e" >&2
        if check_run "$e" "$w"; then
            M[$w,$e]=$check_mem
            if [ $w = errors ] && { [ $e = velk ] || [ $e = before ]; }; then
                if ! msg=$(check_errors_small "$e"); then
                    T[$w,$e]=wrong; note "$e, $label: $msg"; echo "wrong output" >&2; continue
                fi
            fi
            run_hyperfine "$e" "$w" "$w,$e"
            if [ "$last_runs" = 1 ]; then echo "$(fmt_time "${T[$w,$e]}") (one run)" >&2
            else echo "$(fmt_time "${T[$w,$e]}") (median of $last_runs; first run $(fmt_time "$check_time"))" >&2; fi
        else
            echo "failed: $check_msg" >&2
            if [ $w = deep ] && { [ $e = python3 ] || [ $e = lua5.4 ] || [ $e = luajit ]; }; then
                T[$w,$e]=skipped
                note "$e fails the deep workload at $(thousands "$deep_n") levels: ${check_msg%%$'\n'*}"
                probe_deep "$e"
            elif [ $e = python3 ] || [ $e = lua5.4 ] || [ $e = luajit ]; then
                # A peer that cannot run a workload (a stack or recursion limit)
                # is left out of the ratios, and the note says why.
                case $check_msg in exit*) T[$w,$e]=skipped ;; *) T[$w,$e]=wrong ;; esac
                note "$e, $label: $check_msg"
            else
                case $check_msg in exit*) T[$w,$e]=failed ;; *) T[$w,$e]=wrong ;; esac
                note "$e, $label: $check_msg"
            fi
        fi
    done
done

label_of() { local l; for l in "${labels[@]}"; do [ "${l%%=*}" != "$1" ] || { printf '%s' "${l#*=}"; return; }; done; }

# --- the table ----------------------------------------------------------------

echo
echo "velk:    $velk"
[ -z "$baseline" ] || echo "before:  $baseline"
[ -z "$python" ] || echo "python3: $python ($("$python" -c 'import sys; print(sys.version.split()[0])'))"
[ -z "$lua" ] || echo "lua5.4:  $lua ($("$lua" -v 2>&1 | awk '{ print $2 }'))"
[ -z "$luajit" ] || echo "luajit:  $luajit -joff ($("$luajit" -v 2>&1 | awk '{ print $2 }'), its interpreter with the compiler off)"
if [ -n "$hyperfine" ]; then
    echo "times:   hyperfine medians (${runs:-30, 10, 5, 3 or 2} runs after a checked first run, which alone is the time past a minute), no shell, standard output through a pipe, standard error to /dev/null"
fi
echo "memory:  velk's $memory_how"
echo
cols=("workload" "velk")
[ -z "$baseline" ] || cols+=("before" "before/velk")
[ -z "$python" ] || cols+=("python3")
[ -z "$lua" ] || cols+=("lua5.4")
[ -z "$luajit" ] || cols+=("luajit -joff")
[ -z "$python" ] || cols+=("velk/python3")
[ -z "$lua" ] || cols+=("velk/lua5.4")
[ -z "$luajit" ] || cols+=("velk/luajit")
cols+=("velk peak")
[ -z "$baseline" ] || cols+=("before peak")
row() { printf '%-30s' "$1"; shift; printf ' %12s' "$@"; printf '\n'; }
row "${cols[@]}"
for w in $workloads; do
    cells=("$(label_of "$w")" "$(fmt_time "${T[$w,velk]:-}")")
    [ -z "$baseline" ] || cells+=("$(fmt_time "${T[$w,before]:-}")" "$(fmt_ratio "${T[$w,before]:-}" "${T[$w,velk]:-}")")
    [ -z "$python" ] || cells+=("$(fmt_time "${T[$w,python3]:-}")")
    [ -z "$lua" ] || cells+=("$(fmt_time "${T[$w,lua5.4]:-}")")
    [ -z "$luajit" ] || cells+=("$(fmt_time "${T[$w,luajit]:-}")")
    [ -z "$python" ] || cells+=("$(fmt_ratio "${T[$w,velk]:-}" "${T[$w,python3]:-}")")
    [ -z "$lua" ] || cells+=("$(fmt_ratio "${T[$w,velk]:-}" "${T[$w,lua5.4]:-}")")
    [ -z "$luajit" ] || cells+=("$(fmt_ratio "${T[$w,velk]:-}" "${T[$w,luajit]:-}")")
    cells+=("$(fmt_mem "${M[$w,velk]:-}")")
    [ -z "$baseline" ] || cells+=("$(fmt_mem "${M[$w,before]:-}")")
    row "${cells[@]}"
done

linear() {  # linear TITLE BIG SMALL MEANING
    local line="" e
    for e in $engines; do
        [ -n "${T[$2,$e]:-}" ] && [ -n "${T[$3,$e]:-}" ] || continue
        line+="  $e $(fmt_ratio "${T[$2,$e]}" "${T[$3,$e]}")"
    done
    [ -z "$line" ] || printf '%-44s%s   (%s)\n' "$1" "$line" "$4"
}
ratios=$(
linear "  load $(thousands "$load_n") / $(thousands $((load_n / 2))):" load load_half "2 when linear, 4 when quadratic"
linear "  nest $(thousands "$nest_n") / $(thousands $((nest_n / 2))):" nest nest_half "2 when linear, 4 when quadratic"
linear "  pass_function / pass_integer ($(thousands "$pass_n")):" pass_function pass_integer "1 when passing a function costs what passing an integer does"
)
[ -z "$ratios" ] || printf '\ntime ratios:\n%s\n' "$ratios"

if [ ${#notes[@]} -gt 0 ]; then
    echo
    echo "notes:"
    for n in "${notes[@]}"; do echo "  - $n"; done
fi
[ -z "$keep" ] || echo "scripts, hyperfine's JSON and log kept in $work"
