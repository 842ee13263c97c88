#!/usr/bin/env bash
# Writes the generated workloads, which are too big to keep in the repository.
#   bench/gen.sh load N DIR     DIR/load-N.vlk, DIR/load-N.py, DIR/load-N.lua
#   bench/gen.sh nest N DIR     DIR/nest-N.vlk
#   bench/gen.sh errors N DIR   DIR/errors-N.vlk (N bytes, all "(")
#   bench/gen.sh load-sum N     the number load-N prints
#
# load-N defines N functions and N variables, one pair per node of a binary
# tree numbered 1..N (node i calls nodes 2i and 2i+1), then calls the root,
# which sums every node's weight. Names are letters only (velk reads "x1" as
# the name x and the integer 1), so node i is named with i written in base 26.
set -euo pipefail

kind=${1:?usage: gen.sh load|nest|errors|load-sum N [DIR]}
n=${2:?missing N}
case $n in '' | *[!0-9]*) echo "gen.sh: N must be a number: $n" >&2; exit 2 ;; esac

load() {  # $1: vlk, py or lua
    awk -v n="$n" -v lang="$1" '
    function name(i,   s, j) {
        s = ""
        for (j = 0; j < 4; j++) { s = substr("abcdefghijklmnopqrstuvwxyz", i % 26 + 1, 1) s; i = int(i / 26) }
        return s
    }
    BEGIN {
        for (i = 1; i <= n; i++) {
            me = name(i); w = (i * 37) % 1000 + 1
            left = ""; right = ""
            if (2 * i <= n) left = name(2 * i)
            if (2 * i + 1 <= n) right = name(2 * i + 1)
            if (lang == "vlk") {
                body = "mathmul(scale, weight" me ")"
                if (left != "") {
                    body = "mathadd(" body ", node" left "(scale)"
                    if (right != "") body = body ", node" right "(scale)"
                    body = body ")"
                }
                printf "weight%s = %d\nnode%s = [scale]{\n    %s\n}\n\n", me, w, me, body
            } else {
                body = "scale * weight" me
                if (left != "") body = body " + node" left "(scale)"
                if (right != "") body = body " + node" right "(scale)"
                if (lang == "py")
                    printf "weight%s = %d\n\n\ndef node%s(scale):\n    return %s\n\n\n", me, w, me, body
                else
                    printf "weight%s = %d\nfunction node%s(scale)\n    return %s\nend\n\n", me, w, me, body
            }
        }
        if (lang == "vlk") printf "puts(node%s(1))\n", name(1)
        else printf "print(node%s(1))\n", name(1)
    }'
}

case $kind in
load)
    dir=${3:?missing DIR}
    for lang in vlk py lua; do load "$lang" > "$dir/load-$n.$lang"; done
    ;;
load-sum)
    awk -v n="$n" 'BEGIN { s = 0; for (i = 1; i <= n; i++) s += (i * 37) % 1000 + 1; printf "%d\n", s }'
    ;;
nest)
    dir=${3:?missing DIR}
    awk -v n="$n" 'BEGIN {
        for (i = 0; i < n; i++) printf "if(1, {"
        printf "7"
        for (i = 0; i < n; i++) printf "})"
        printf "\n"
    }' > "$dir/nest-$n.vlk"
    ;;
errors)
    dir=${3:?missing DIR}
    head -c "$n" /dev/zero | tr '\0' '(' > "$dir/errors-$n.vlk"
    ;;
*)
    echo "gen.sh: unknown kind: $kind" >&2; exit 2
    ;;
esac
