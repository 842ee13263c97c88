#!/usr/bin/env bash
# Every shape of runaway script we know of, under the default limits: each
# must stop by itself with its fatal line alone (status 1, nothing on
# standard output), within 5 s of processor time (a row may say it takes
# longer today) and a peak resident size under 2.5 GB. One row per shape;
# the table is the one list of them.
#   runaway_shapes.sh VELK [NAME...]
# With NAMEs, only those rows run. Each row prints its processor time, wall
# time and peak, so that a slow shape shows before it fails.
#
# Processor time (user and system) is what is asserted: it does not grow
# when other work shares the machine's cores, as wall time does on a loaded
# or 2-core machine. Wall time only has a backstop, four times the budget,
# against a run that sleeps or waits; a run past a minute is killed. Needs
# GNU time (/usr/bin/time) for the measures; without it the test is skipped.
#
# The budgets are those of the machine the project is measured on (a
# RelWithDebInfo build, x86-64 at about 3 GHz). Processor time still grows
# on a slower machine, or when other work shares the caches and the memory
# bus, so the table first times a calibration run (a plain runaway
# recursion, the median of three) and scales every budget by how much
# slower than its 0.5 s here that run is (never below 1): a shape that
# becomes slow by itself still fails, a slow machine does not.
set -u
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
/usr/bin/time -f %M true > /dev/null 2>&1 || { echo "runaway shapes: no GNU time, skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu_budget=5          # seconds of processor time
peak_budget=2500000   # KB of resident memory

overflow='Fatal error: stack overflow'
oom='Fatal error: out of memory'

# NAME definitions a level: "dxaaa = [ ]{ 1 } dxaab = [ ]{ 1 } ...".
definitions() {
    local count=$1 a b c made=0 text=''
    for a in {a..z}; do for b in {a..z}; do for c in {a..z}; do
        [ "$made" -lt "$count" ] || break 3
        text+="dx$a$b$c = [ ]{ 1 } "
        made=$((made + 1))
    done; done; done
    printf '%s' "$text"
}
# COUNT arguments "1, 1, ...".
ones() { local i text=''; for ((i = 0; i < $1; i++)); do text+='1, '; done; printf '%s' "$text"; }

# The processor time, in seconds, of running SCRIPT_FILE.
cpu_seconds() {
    /usr/bin/time -f '%U %S' -o "$work/calibration" "$velk" "$1" > /dev/null 2>&1 < /dev/null
    tail -n 1 "$work/calibration" | awk '{ printf "%.2f", $1 + $2 }'
}
calibration_reference=0.5 # seconds, on the machine the budgets are for
printf '%s\n' 'f = [ ]{ f() 1 } f()' > "$work/calibration.vlk"
calibration=$(for _ in 1 2 3; do cpu_seconds "$work/calibration.vlk"; echo; done | sort -n | sed -n 2p)
scale=$(awk -v c="$calibration" -v r="$calibration_reference" 'BEGIN { s = c / r; printf "%.2f", s < 1 ? 1 : s }')
echo "calibration: $calibration s of processor time (${calibration_reference} s here): budgets times $scale"

ran=0 failures=0
# shape NAME FATAL SCRIPT [SECONDS]: runs SCRIPT and checks it stops with
# FATAL, within SECONDS of processor time (the budget by default).
shape() {
    local name=$1 fatal=$2 script=$3 budget wall_backstop
    budget=$(awk -v b="${4:-$cpu_budget}" -v s="$scale" 'BEGIN { printf "%.2f", b * s }')
    wall_backstop=$(awk -v b="$budget" 'BEGIN { printf "%.2f", 4 * b }')
    if [ ${#selected[@]} -gt 0 ] && [[ " ${selected[*]} " != *" $name "* ]]; then return 0; fi
    ran=$((ran + 1))
    printf '%s\n' "$script" > "$work/$name.vlk"
    timeout -s KILL 60 /usr/bin/time -f '%U %S %e %M' -o "$work/measures" \
        "$velk" "$work/$name.vlk" > "$work/out" 2> "$work/err" < /dev/null
    local status=$? user system wall peak problems=''
    read -r user system wall peak < <(tail -n 1 "$work/measures" 2>/dev/null) || true
    [ "$status" = 1 ] || problems+=" status $status, expected 1;"
    [ -s "$work/out" ] && problems+=" standard output: $(head -c 200 "$work/out");"
    cmp -s "$work/err" <(printf '%s\n' "$fatal") ||
        problems+=" standard error: $(head -c 200 "$work/err" | tr '\n' '|'), expected '$fatal';"
    if [ -n "${peak:-}" ]; then
        local cpu
        cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
        awk -v c="$cpu" -v b="$budget" 'BEGIN { exit !(c > b) }' &&
            problems+=" $cpu s of processor time, over $budget s;"
        awk -v w="$wall" -v b="$wall_backstop" 'BEGIN { exit !(w > b) }' &&
            problems+=" $wall s of wall time, over $wall_backstop s;"
        [ "$peak" -lt "$peak_budget" ] || problems+=" peak $peak KB, not under $peak_budget KB;"
        printf '%-40s %6s s cpu %6s s wall %8s KB peak\n' "$name" "$cpu" "$wall" "$peak"
    else
        problems+=" no measures (killed?);"
    fi
    if [ -n "$problems" ]; then
        echo "FAIL $name:$problems"
        failures=$((failures + 1))
    fi
}
selected=("$@")

#     name                                   fatal line   script
# A function that calls itself with more to do after the call; one that
# calls itself twice; in its own argument; through if and puts.
shape infinite_recursion                     "$overflow"  'f = [ ]{ f() 1 } f()'
shape infinite_double_recursion              "$overflow"  'f = [ ]{ f() f() } f()'
shape infinite_recursion_in_arguments        "$overflow"  'f = [x]{ f(f(x)) } f(1)'
shape infinite_recursion_through_if          "$overflow"  'f = [n]{ if(1, { puts(f(n)) }) } f(0)'
shape waiting_arithmetic                     "$overflow"  'f = [n]{ mathadd(1, f(n)) } f(1)'
# A function passed to itself: each level's callee is a copy made by the
# level before, hanging from it.
shape self_passing                           "$overflow"  'f = [p]{ p(p) } f(f)'
shape copy_passed_down_with_a_count          "$overflow"  'f = [p, n]{ if(n, { p(p, mathsub(n, 1)) }, { 0 }) } f(f, 30000000)'
# Each level copies a function while running inside the previous copy, so
# that the chain of copies a lookup could walk grows by two scopes a level.
shape lookup_chain_grown_by_copies           "$overflow"  'maker = [ ]{ { s = 1 } run(maker) } run = [f]{ f() } run(maker)'
# Every level calls a helper that binds a function value: the helper
# replaced and deleted at each level once made every binding walk the whole
# chain of copies (hours).
shape helper_binding_a_function_each_level   "$overflow"  'f = [p]{ wa = [ ]{ qa = [ ]{ 1 } 1 } wa() p(p) } f(f)'
# Definitions bound at every level: ten in one function value's table, then
# 30 to 5,000 in a new copy's table at every level. The copy's table (8
# bytes a name) is all a level keeps, so a gigabyte takes 134 million
# bindings whatever the number a level, each making a function value and
# deleting the one it replaces; and as the run unwinds, the last levels'
# functions would be hung one level further out at every level, were the
# levels' copies deleted innermost first (they are deleted after the run,
# outermost first). The rows of 30 and more a level take 4.3 to 5.1 s of
# processor time on a quiet machine, but up to 8.7 s when the machine is
# short of memory (the system's share, a gigabyte of fresh pages faulted
# in, grows from 1 to 2.4 s, and the calibration run, which takes its
# memory from the frame stack's huge pages, does not see it): their rows
# allow 10 s until a binding, and the memory it takes, cost less.
shape ten_definitions_a_level                "$overflow"  "f = [n]{ $(definitions 10) f(n) 1 } f(1)"
shape definitions_30_a_level                 "$oom"       "f = [p]{ $(definitions 30) p(p) } f(f)"     10
shape definitions_200_a_level                "$oom"       "f = [p]{ $(definitions 200) p(p) } f(f)"    10
shape definitions_1000_a_level               "$oom"       "f = [p]{ $(definitions 1000) p(p) } f(f)"   10
shape definitions_5000_a_level               "$oom"       "f = [p]{ $(definitions 5000) p(p) } f(f)"   10
# A call of a built-in with a thousand arguments waiting at every level.
shape many_arguments_a_level                 "$oom"       "f = [n]{ puts($(ones 1000) f(n)) } f(1)"

echo "runaway shapes: $ran run, $failures failed"
[ "$ran" -gt 0 ] && [ "$failures" = 0 ]
