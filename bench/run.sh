#!/usr/bin/env bash
# Times velk against CPython on the same call-heavy scripts, in one run, and
# prints the ratios. Uses hyperfine when installed, else repeated timing.
#   bench/run.sh [VELK]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
velk=${1:-$here/../build/velk}
python=$(command -v python3)
if command -v hyperfine > /dev/null; then
    hyperfine -w 1 -r 5 "$velk $here/fib.vlk" "$python $here/fib.py"
    exit
fi
best() {  # best of five wall-clock times, in seconds
    local best=999
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s.%N); "$@" > /dev/null; end=$(date +%s.%N)
        best=$(echo "$end - $start" | bc -l | awk -v b="$best" '{print ($1 < b) ? $1 : b}')
    done
    echo "$best"
}
v=$(best "$velk" "$here/fib.vlk")
p=$(best "$python" "$here/fib.py")
printf 'fib(27): velk %.3f s, python3 %.3f s, velk/python = %.2f\n' "$v" "$p" "$(echo "$v / $p" | bc -l)"
