#!/usr/bin/env bash
# Rewrites the expected files of chosen golden cases from what VELK does now.
#   tests/bless.sh [-y] VELK CASE_OR_THEME...
# For each case it runs VELK as tests/run_golden.sh does, and of CASE.out,
# CASE.err and CASE.status rewrites only those that differ; an .err that
# becomes empty, or a .status that becomes 0, is deleted, as those are the
# defaults. It shows every change as a diff first and asks before writing;
# -y writes without asking, and is required when standard input is not a
# terminal. A case whose expected output is generated (CASE.out.gen) is not
# rewritten: it is reported. (tests/golden_cases.sh says how cases are named.)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/golden_cases.sh"
yes=0
if [ "${1:-}" = -y ]; then yes=1; shift; fi
[ $# -ge 2 ] || { echo "usage: tests/bless.sh [-y] VELK CASE_OR_THEME..." >&2; exit 2; }
velk=$(absolute "$1")
shift
cases=$(golden_cases "$@") || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each planned change is a line "ACTION TARGET SOURCE" in $work/plan:
# ACTION is "write" (SOURCE onto TARGET) or "delete" (TARGET).
: > "$work/plan"
show() {
    diff -u --label "$1 (now)" --label "$1 (new)" <(cat -A "$2") <(cat -A "$3")
}
plan_file() {  # plan_file TARGET NEW_CONTENT_FILE DEFAULT_IS_EMPTY
    local target=$1 new=$2 may_delete=$3 shown=${1#"$PWD"/}
    if [ "$may_delete" = 1 ] && [ ! -s "$new" ]; then
        [ -f "$target" ] || return 0
        show "$shown" "$target" /dev/null
        echo "delete $target -" >> "$work/plan"
    elif [ ! -f "$target" ] || ! cmp -s "$target" "$new"; then
        if [ -f "$target" ]; then show "$shown" "$target" "$new"; else show "$shown" /dev/null "$new"; fi
        echo "write $target $new" >> "$work/plan"
    fi
}

n=0 skipped=0
while IFS= read -r case_path; do
    n=$((n + 1))
    kept="$work/$n"
    mkdir "$kept"
    bash "$here/run_golden.sh" --keep "$kept" "$velk" "$case_path" > /dev/null && continue
    if [ -f "$case_path.out.gen" ]; then
        if ! cmp -s "$kept/out" <(bash "$case_path.out.gen"); then
            echo "${case_path#"$PWD"/}: its expected output is generated (.out.gen): fix it by hand" >&2
            skipped=$((skipped + 1))
        fi
    else
        plan_file "$case_path.out" "$kept/out" 0
    fi
    plan_file "$case_path.err" "$kept/err" 1
    status=$(cat "$kept/status")
    if [ "$status" = 0 ]; then : > "$kept/status"; fi
    plan_file "$case_path.status" "$kept/status" 1
done <<< "$cases"

changes=$(wc -l < "$work/plan")
if [ "$changes" = 0 ]; then
    echo "$n cases: nothing to rewrite"
    [ "$skipped" = 0 ]
    exit
fi
if [ "$yes" = 0 ]; then
    if [ ! -t 0 ]; then
        echo "standard input is not a terminal: give -y to rewrite these $changes files" >&2
        exit 2
    fi
    read -r -p "Rewrite these $changes files? [y/N] " answer
    case $answer in y | Y | yes) ;; *) echo "nothing rewritten"; exit 1 ;; esac
fi
while read -r action target source; do
    if [ "$action" = delete ]; then rm -f "$target"; else cp "$source" "$target"; fi
    echo "$action ${target#"$PWD"/}"
done < "$work/plan"
[ "$skipped" = 0 ]
