#!/usr/bin/env bash
# Runs every golden script (except the deep limit cases, which would take
# valgrind hours) under valgrind's memcheck; fails on any memory error or leak.
#   valgrind_corpus.sh VELK GOLDEN_DIR
set -u
velk=$1
golden=$2
export velk
check_one() {
    local script=$1
    local log
    log=$(mktemp)
    (cd "$(dirname "$script")" && valgrind -q --error-exitcode=99 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible \
        "$velk" "$(basename "$script")" > /dev/null 2> "$log" < /dev/null)
    if [ $? = 99 ]; then
        echo "valgrind found errors in $script:"
        cat "$log"
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}
export -f check_one
find "$golden" -name '*.vlk' -not -path '*/limit/*' | sort |
    xargs -P "$(nproc)" -I{} bash -c 'check_one "$@"' _ {}
status=$?
[ $status = 0 ] && echo "valgrind: no errors or leaks"
exit $((status != 0))
