#!/usr/bin/env bash
# Instructions per call of velk, CPython, Lua 5.4 and LuaJIT's interpreter on
# the call-heavy workloads of the suite, counted by callgrind (see
# bench/README.md).
#
#   bench/instructions.sh [--sizes medium|full] [--only NAMES] [VELK]
#
# VELK is the interpreter to count (default: build-release/velk, else
# build/velk). NAMES are some of fib,ackermann,tak,closure,five_params,tree,
# if_chain,even_odd,pass_function,pass_integer (all by default; the last two
# also print their ratio). Each program runs twice under callgrind,
# at the size of the set (run.sh's medium sizes by default, or its full ones)
# and at its small one (run.sh's --quick size); the difference of the two
# counts over the difference of the two numbers of calls leaves out start-up,
# parsing and whatever else a run does once. Every function call counts as a
# call: for tak, the calls of its less-than helper too, for closure, those of
# the function each call makes. The peers are
# VELK_BENCH_PYTHON (default /usr/bin/python3), VELK_BENCH_LUA (lua5.4) and
# VELK_BENCH_LUAJIT (luajit, run with -joff); one that is missing or set
# empty is left out.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
die() { echo "bench/instructions.sh: $*" >&2; exit 2; }

sizes=medium velk="" only=""
workloads="fib ackermann tak closure five_params tree if_chain even_odd pass_function pass_integer"
while [ $# -gt 0 ]; do
    case $1 in
    --sizes) [ $# -ge 2 ] || die "--sizes needs a value"; sizes=$2; shift ;;
    --sizes=*) sizes=${1#*=} ;;
    --only) [ $# -ge 2 ] || die "--only needs a value"; only=$2; shift ;;
    --only=*) only=${1#*=} ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1 (try --help)" ;;
    *) [ -z "$velk" ] || die "one interpreter only"; velk=$1 ;;
    esac
    shift
done
if [ -n "$only" ]; then
    for w in ${only//,/ }; do case " $workloads " in *" $w "*) ;; *) die "unknown workload $w" ;; esac; done
    workloads=${only//,/ }
fi

# The sizes of bench/run.sh: the full one is the one written in the script.
declare -A full=([fib]=30 [ackermann]=9 [tak]=7 [closure]=20 [five_params]=20 [tree]=21 [if_chain]=19 [even_odd]=1000000
    [pass_function]=20000 [pass_integer]=20000)
declare -A medium=([fib]=25 [ackermann]=7 [tak]=5 [closure]=16 [five_params]=16 [tree]=17 [if_chain]=15 [even_odd]=200000
    [pass_function]=4000 [pass_integer]=4000)
declare -A small=([fib]=15 [ackermann]=3 [tak]=3 [closure]=8 [five_params]=8 [tree]=8 [if_chain]=8 [even_odd]=10000
    [pass_function]=500 [pass_integer]=500)
case $sizes in full | medium) ;; *) die "--sizes takes medium or full" ;; esac

if [ -z "$velk" ]; then
    velk=$root/build-release/velk
    [ -x "$velk" ] || velk=$root/build/velk
fi
[ -x "$velk" ] || die "no interpreter at $velk"
command -v valgrind > /dev/null || die "valgrind is missing (apt-get install valgrind)"
python=${VELK_BENCH_PYTHON-/usr/bin/python3}
lua=${VELK_BENCH_LUA-$(command -v lua5.4 || true)}
luajit=${VELK_BENCH_LUAJIT-$(command -v luajit || true)}
engines="velk"
[ -z "$python" ] || [ ! -x "$python" ] || engines+=" python3"
[ -z "$lua" ] || [ ! -x "$lua" ] || engines+=" lua5.4"
[ -z "$luajit" ] || [ ! -x "$luajit" ] || engines+=" luajit"

work=$(mktemp -d "${TMPDIR:-/tmp}/velk-instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The number of calls each workload makes at size N (the size of its script).
calls() {  # calls W N
    case $1 in
    fib)  # fib(1) and fib(2) return at once
        awk -v n="$2" 'BEGIN { a = 1; b = 1; for (i = 3; i <= n; i++) { t = a + b + 1; a = b; b = t } printf "%d\n", b }' ;;
    ackermann)  # ack(2, k) makes 2k^2 + 7k + 5 calls; ack(3, k) one, then ack(3, k - 1) and ack(2, ack(3, k - 1))
        awk -v n="$2" 'function two(k) { return 2 * k * k + 7 * k + 5 }
            BEGIN { c = 1 + two(1); for (i = 1; i <= n; i++) c = 1 + c + two(2 ^ (i + 2) - 3); printf "%d\n", c }' ;;
    tak)  # less(a, b) makes min(a, b) + 1 calls
        awk -v n="$2" '
        function tak(x, y, z) { return y < x ? tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) : z }
        function count(x, y, z,   k, c) {
            k = x "," y "," z
            if (k in memo) return memo[k]
            c = 1 + (x < y ? x : y) + 1
            if (y < x) c += count(x - 1, y, z) + count(y - 1, z, x) + count(z - 1, x, y) \
                + count(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
            return memo[k] = c
        }
        BEGIN { printf "%d\n", count(3 * n, 2 * n, n) }' ;;
    closure) awk -v d="$2" 'BEGIN { printf "%d\n", 2 * (2 ^ (d + 1) - 1) }' ;;  # each call calls the function it made
    five_params | tree | if_chain) awk -v d="$2" 'BEGIN { printf "%d\n", 2 ^ (d + 1) - 1 }' ;;
    even_odd) echo $((4 * $2 + 6)) ;;  # n + 1, n + 1, n + 2 and n + 2 calls
    pass_function | pass_integer) echo $((2 * $2 + 1)) ;;  # count n + 1 times, apply n times
    esac
}

# script W N X: the committed workload W.X at size N instead of its full size.
script() {
    sed "s/\\b${full[$1]}\\b/$2/" "$here/workloads/$1.$3" > "$work/$1-$2.$3"
    printf '%s\n' "$work/$1-$2.$3"
}

# count ENGINE W N: the instructions of one run, after checking that it
# printed what the velk run printed.
count() {
    local argv
    case $1 in
    velk) argv=("$velk" "$(script "$2" "$3" vlk)") ;;
    python3) argv=("$python" "$(script "$2" "$3" py)") ;;
    lua5.4) argv=("$lua" "$(script "$2" "$3" lua)") ;;
    luajit) argv=("$luajit" -joff "$(script "$2" "$3" lua)") ;;
    esac
    # A fixed hash seed: CPython hashes its strings with a random one by default.
    env -u PYTHONUNBUFFERED PYTHONHASHSEED=0 valgrind --tool=callgrind --callgrind-out-file=/dev/null "${argv[@]}" \
        > "$work/out" 2> "$work/log" || die "$1 failed on $2 at $3: $(tail -n 3 "$work/log")"
    if [ "$1" = velk ]; then head -n 1 "$work/out" > "$work/expect-$2-$3"
    elif ! head -n 1 "$work/out" | cmp -s - "$work/expect-$2-$3"; then
        die "$1 prints $(head -n 1 "$work/out") on $2 at $3, velk $(cat "$work/expect-$2-$3")"
    fi
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/log"
}

echo "instructions per call (callgrind), $sizes sizes, less the same program at a small size" >&2
header=$(printf '%-24s %12s' workload calls)
for e in $engines; do case $e in luajit) header+=$(printf ' %12s' "luajit -joff") ;; *) header+=$(printf ' %12s' "$e") ;; esac; done
lines=()
declare -A per_call=()
for w in $workloads; do
    n=${full[$w]} little_n=${small[$w]}
    [ "$sizes" = full ] || n=${medium[$w]}
    case $w in
    fib) label="fib($n)" ;;
    ackermann) label="ackermann(3, $n)" ;;
    tak) label="tak($((3 * n)), $((2 * n)), $n)" ;;
    even_odd) label="even_odd 4 x $n" ;;
    pass_function | pass_integer) label="$w $n" ;;
    *) label="$w, depth $n" ;;
    esac
    big_calls=$(calls "$w" "$n") small_calls=$(calls "$w" "$little_n")
    line=$(printf '%-24s %12s' "$label" "$big_calls")
    for e in $engines; do
        echo "  $label: $e" >&2
        big=$(count "$e" "$w" "$n")
        little=$(count "$e" "$w" "$little_n")
        per_call[$w,$e]=$(awk -v a="$big" -v b="$little" -v c="$big_calls" -v d="$small_calls" \
            'BEGIN { printf "%.0f", (a - b) / (c - d) }')
        line+=$(printf ' %12s' "${per_call[$w,$e]}")
    done
    lines+=("$line")
done
echo "velk: $velk"
[[ " $engines " != *" python3 "* ]] || echo "python3: $python ($("$python" -c 'import sys; print(sys.version.split()[0])'))"
[[ " $engines " != *" lua5.4 "* ]] || echo "lua5.4: $lua ($("$lua" -v 2>&1 | awk '{ print $2 }'))"
[[ " $engines " != *" luajit "* ]] || echo "luajit: $luajit -joff ($("$luajit" -v 2>&1 | awk '{ print $2 }'))"
echo
echo "$header"
printf '%s\n' "${lines[@]}"
if [ -n "${per_call[pass_function,velk]:-}" ] && [ -n "${per_call[pass_integer,velk]:-}" ]; then
    line=$(printf '%-24s %12s' "pass_function / pass_integer" "")
    for e in $engines; do
        line+=$(awk -v a="${per_call[pass_function,$e]}" -v b="${per_call[pass_integer,$e]}" 'BEGIN { printf " %12.2f", a / b }')
    done
    printf '%s\n' "$line"
fi
