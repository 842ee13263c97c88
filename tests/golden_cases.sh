# Sourced by tests/bless.sh and tests/golden.sh: turns the words naming
# golden cases into case paths (without extension), one a line.
#   golden_cases WORD...
# A word is a theme ("scopes"), a case of one ("scopes/assignment_changes_outer_binding"), or the
# path of a case or of a folder of cases, with or without its extension
# ("tests/golden/scopes/assignment_changes_outer_binding.vlk", "examples/hello", "examples").
golden_root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/golden

# absolute PATH: PATH made absolute (velk runs in each case's directory).
absolute() {
    echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}

# The cases of a folder: every script, generated script or argument list.
cases_in() {
    find "$1" -maxdepth 1 -type f \( -name '*.vlk' -o -name '*.gen' -o -name '*.args' \) ! -name '*.out.gen' |
        sed -E 's/\.(vlk|gen|args)$//' | sort -u
}

is_case() {
    [ -f "$1.vlk" ] || [ -f "$1.gen" ] || [ -f "$1.args" ]
}

golden_cases() {
    local word path
    for word in "$@"; do
        word=${word%/}
        path=
        for candidate in "$word" "$golden_root/$word"; do
            if [ -d "$candidate" ]; then
                path=$(cd "$candidate" && pwd)
                cases_in "$path"
                break
            fi
            candidate=$(echo "$candidate" | sed -E 's/\.(vlk|gen|args|out|err|status|stdin)$//')
            if is_case "$candidate"; then
                path=$(cd "$(dirname "$candidate")" && pwd)/$(basename "$candidate")
                echo "$path"
                break
            fi
        done
        if [ -z "$path" ]; then
            echo "no golden case or theme named \"$word\"" >&2
            return 1
        fi
    done
}
