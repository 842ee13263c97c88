#!/usr/bin/env bash
# Runs every golden script (except the deep limit cases, which would take
# valgrind hours) and every interactive session case under valgrind's
# memcheck; fails on any memory error or leak.
#   valgrind_corpus.sh VELK GOLDEN_DIR
set -u
velk=$1
golden=$2
export velk
# memcheck NAME DIR INPUT ARGUMENT...: runs velk in DIR with INPUT as standard input.
memcheck() {
    local name=$1 dir=$2 input=$3
    shift 3
    local log
    log=$(mktemp)
    (cd "$dir" && valgrind -q --error-exitcode=99 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible \
        "$velk" "$@" > /dev/null 2> "$log" < "$input")
    if [ $? = 99 ]; then
        echo "valgrind found errors in $name:"
        cat "$log"
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}
check_one() {
    memcheck "$1" "$(dirname "$1")" /dev/null "$(basename "$1")"
}
# A session case: CASE.args holds the arguments, CASE.stdin the input.
check_session() {
    local case=$1 input=/dev/null args=()
    while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case.args"
    [ -f "$case.stdin" ] && input=$(realpath "$case.stdin")
    memcheck "$case" "$(dirname "$case")" "$input" "${args[@]}"
}
export -f memcheck check_one check_session
find "$golden" -name '*.vlk' -not -path '*/limit/*' | sort |
    xargs -P "$(nproc)" -I{} bash -c 'check_one "$@"' _ {}
scripts=$?
find "$golden/interactive" -name '*.args' | sed 's/\.args$//' | sort |
    xargs -P "$(nproc)" -I{} bash -c 'check_session "$@"' _ {}
sessions=$?
status=$((scripts != 0 || sessions != 0))
[ $status = 0 ] && echo "valgrind: no errors or leaks"
exit $((status != 0))
