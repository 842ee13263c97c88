#!/usr/bin/env bash
# The command line, end to end, for what a golden case cannot express: the
# version, paths starting with "-", scripts run through their "#!" line,
# standard output that cannot be written, a reader that leaves early,
# Ctrl-C, and the limits, on loading a script and formatting one too. Each row runs its command with bash in a scratch directory, with
# the velk under test first in PATH (SIGPIPE is ignored where a row asks, to
# show that velk restores it), and compares the exit status, standard
# output and standard error.
#   command_line.sh VELK VERSION [GROUP]
# GROUP picks the rows to run: "basic" (the default), "interrupt" or
# "limits" (under a real address-space limit, so not for sanitizer builds).
set -u
velk=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2
group=${3:-basic}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
ln -s "$velk" "$work/bin/velk"

# The files the rows use.
printf 'puts("dash")' > "$work/run/-dash.vlk"
printf '#!/usr/bin/env velk\nputs("run by its interpreter line")\n' > "$work/run/executable"
chmod +x "$work/run/executable"
# 32768 lines of "line": more than one buffer of output.
many_lines='f = [n]{ if(n, { f(mathsub(n, 1)) f(mathsub(n, 1)) }, { puts("line") }) } f(15)'
# Runs for ever without going deep or printing.
endless='f = [n]{ if(n, { f(mathsub(n, 1)) f(mathsub(n, 1)) }, { 0 }) } f(60)'
full=$'Fatal error: cannot write output (No space left on device)\n'
# Each level copies the function it passes on: memory grows with depth.
copies='puts("start") f = [p, n]{ if(n, { p(p, mathsub(n, 1)) }, { 0 }) } f(f, 30000000)'
printf '%*s' 3000000 '' | tr ' ' '{' > "$work/run/braces.vlk"
oom=$'Fatal error: out of memory\n'
interrupted=$'Fatal error: interrupted\n'
# Runaway shapes, each bounded by the limits: a call of a built-in with a
# thousand arguments at every level; a recursion 2.9 million deep; one line
# printing a large function ten thousand times; a chain of copies whose
# lookups would slow down with depth; ten definitions at every level.
printf 'f = [n]{ puts(%s f(n)) } f(1)\n' "$(printf '1, %.0s' $(seq 1000))" > "$work/run/many_arguments.vlk"
printf 'f = [n]{ if(n, { mathadd(1, f(mathsub(n, 1))) }, { 0 }) }\nf(2900000)\n' > "$work/run/deep.vlk"
# The same recursion, never ending.
printf 'f = [n]{ mathadd(1, f(n)) }\nf(1)\n' > "$work/run/runaway_deep.vlk"
{
    printf 'big = [ ]{'
    for a in a b c d e f g h i j; do for b in a b c d e f g h i j; do for c in a b c d e f g h i j; do
        printf ' x%s%s%s = 1' "$a" "$b" "$c"
    done; done; done
    printf ' }\np = [n]{ puts(%s big) }\np(1)\n' "$(printf 'big, %.0s' $(seq 9999))"
} > "$work/run/wide_output.vlk"
printf 'maker = [ ]{ { s = 1 } run(maker) } run = [f]{ f() } run(maker)\n' > "$work/run/lookup_chain.vlk"
printf 'f = [n]{ %s f(n) 1 } f(1)\n' "$(for d in a b c d e f g h i j; do printf 'd%s = [ ]{ 1 } ' "$d"; done)" > "$work/run/wide_definitions.vlk"
# A recursion whose call is its last act, never ending: it runs like a loop.
printf 'f = [n]{ d = [ ]{ n } f(mathadd(n, 1)) } f(1)\n' > "$work/run/endless_tail_calls.vlk"
overflow=$'Fatal error: stack overflow\n'
# A FIFO that no one ever writes to: loading it waits for ever.
mkfifo "$work/run/silent.fifo"
# peak_under KB COMMAND...: runs COMMAND, exits with its status, and writes a
# line to standard error if its peak resident size reached KB (measured with
# GNU time; not measured without it).
cat > "$work/bin/peak_under" <<'EOF'
#!/usr/bin/env bash
limit=$1; shift
/usr/bin/time -f %M true 2>/dev/null >&2 || exec "$@"
report=$(mktemp)
/usr/bin/time -f %M -o "$report" "$@"; status=$?
peak=$(tail -n 1 "$report"); rm -f "$report"
[ "$peak" -lt "$limit" ] 2>/dev/null || echo "peak resident size $peak KB, not under $limit KB" >&2
exit "$status"
EOF
chmod +x "$work/bin/peak_under"
# ctrl_c_after SECONDS COMMAND...: runs COMMAND, and once its SIGINT handler
# is in place (a fixed delay from the start could come before it, on a busy
# machine, and kill the program instead), waits SECONDS and sends it SIGINT;
# exits with its status. The command is killed if it is still running 10 s
# later. It runs with SIGINT at its default: a command run in the background
# ignores SIGINT, and so does everything under a test run that was started
# with SIGINT ignored (by nohup and & in a script, say), which no shell can
# undo (velk leaves an ignored SIGINT ignored, so every row would hang).
cat > "$work/bin/ctrl_c_after" <<'EOF'
#!/usr/bin/env bash
delay=$1; shift
env --default-signal=INT "$@" & pid=$!
for _ in $(seq 1000); do
    caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) || break
    [ -n "$caught" ] && (( 0x$caught & 2 )) && break
    sleep 0.01
done
sleep "$delay"
kill -INT "$pid" 2>/dev/null
( sleep 10; kill -KILL "$pid" 2>/dev/null ) & watchdog=$!
wait "$pid"; status=$?
kill "$watchdog" 2>/dev/null
exit "$status"
EOF
chmod +x "$work/bin/ctrl_c_after"
[ "$group" != limits ] || /usr/bin/time -f %M true 2>/dev/null ||
    echo "no GNU time at /usr/bin/time: peak sizes are not measured"

failures=0 ran=0
# row GROUP NAME STATUS STDOUT STDERR COMMAND
row() {
    [ "$1" = "$group" ] || return 0
    local name=$2 status=$3 out=$4 err=$5 command=$6 actual_status
    ran=$((ran + 1))
    (cd "$work/run" && PATH="$work/bin:$PATH" many_lines=$many_lines endless=$endless copies=$copies \
        bash -c "$command") > "$work/out" 2> "$work/err" < /dev/null
    actual_status=$?
    if [ "$actual_status" != "$status" ] || ! cmp -s "$work/out" <(printf '%s' "$out") ||
       ! cmp -s "$work/err" <(printf '%s' "$err"); then
        echo "$name: $command"
        echo "  status $actual_status, expected $status"
        echo "  standard output:"; diff <(printf '%s' "$out") "$work/out" | sed 's/^/    /' | head -n 10
        echo "  standard error:"; diff <(printf '%s' "$err") "$work/err" | sed 's/^/    /' | head -n 10
        failures=$((failures + 1))
    fi
}

help=$(cat "$here/../golden/command_line/help.out"; printf x); help=${help%x}

#   group   name                         status  stdout                        stderr   command
row basic   short_help                   0   "$help"                           ''       'velk -h'
row basic   version                      0   "velk $version"$'\n'              ''       'velk --version'
row basic   short_version                0   "velk $version"$'\n'              ''       'velk -v'
row basic   man_page_version             0   "\"velk $version\""$'\n'          ''       "grep -o '\"velk [0-9.]*\"' '$here/../../docs/velk.1'"
row basic   dash_path_after_end_of_options 0 $'dash\n1\n'                      ''       'velk -- -dash.vlk'
row basic   dash_path_is_an_option       1   $'Usage: velk file.vlk\n'  $'velk: unknown option \'-dash.vlk\'; see velk --help\n'  'velk -dash.vlk'
row basic   interpreter_line_through_env 0   $'run by its interpreter line\n1\n' ''     './executable'
row basic   value_line_to_full_disk      1   ''  $'Runtime error: Unknown variable\n'"$full"  'velk -e missing > /dev/full'
row basic   much_output_to_full_disk     1   ''                                "$full"  'velk -e "$many_lines" > /dev/full'
row basic   help_to_full_disk            1   ''                                "$full"  'velk --help > /dev/full'
row basic   closed_output                1   ''  $'Fatal error: cannot write output (Bad file descriptor)\n'  'velk -e "puts(1)" >&-'
row basic   reader_leaves_early          141 $'line\n'                         ''       'trap "" PIPE; velk -e "$many_lines" | head -n 1; exit "${PIPESTATUS[0]}"'
row interrupt ctrl_c_stops_the_run       130 ''  $'Fatal error: interrupted\n'          'ctrl_c_after 0.3 velk -e "$endless"'
row interrupt ctrl_c_stops_the_check     130 ''  "$interrupted"   'ctrl_c_after 0.1 velk --check braces.vlk'
row interrupt ctrl_c_while_loading       130 ''  "$interrupted"   'ctrl_c_after 0.1 velk silent.fifo'
row interrupt ctrl_c_while_check_loads   130 ''  "$interrupted"   'ctrl_c_after 0.1 velk --check silent.fifo'
row interrupt ctrl_c_while_format_reads  130 ''  "$interrupted"   'ctrl_c_after 0.1 velk --format -l silent.fifo'
row interrupt ctrl_c_while_session_loads 130 ''  "$interrupted"   'ctrl_c_after 0.1 velk -i silent.fifo'
row limits  copies_under_300_mb           1   $'start\n'                         "$oom"   'ulimit -v 300000; velk -e "$copies"'
row limits  copies_under_700_mb           1   $'start\n'                         "$oom"   'ulimit -v 700000; velk -e "$copies"'
row limits  parse_under_300_mb            1   ''                                "$oom"   'ulimit -v 300000; velk braces.vlk'
row limits  memory_limit_below_the_system 1   $'start\n'                         "$oom"   'ulimit -v 2000000; velk --memory-limit 64M -e "$copies"'
row limits  runaway_recursion_is_bounded  1   ''  $'Fatal error: stack overflow\n'    'ulimit -v 2500000; ulimit -t 5; velk -e "f = [p]{ p(p) } f(f)"'
row limits  ctrl_c_under_a_limit          130 ''  $'Fatal error: interrupted\n'       'ulimit -v 1000000; ctrl_c_after 0.3 velk -e "$endless"'
# Loading is bounded too: by the memory limit (or the system's, for
# --memory-limit 0), and by the time limit, even where nothing ever comes.
# Each runaway shape under a small limit: the fatal line, and a peak under
# twice the limit; with the default settings: within 5 s of processor time
# and 2.5 GB. A recursion 2.9 million deep fits the stack of calls under the
# default settings; one that never ends overflows it.
row limits  shape_many_arguments_64m      1   ''  "$oom"       'peak_under 131072 velk --memory-limit 64M many_arguments.vlk'
row limits  shape_many_arguments          1   ''  "$oom"       'ulimit -v 2500000; ulimit -t 5; velk many_arguments.vlk'
row limits  shape_deep_recursion_64m      1   ''  "$oom"       'peak_under 131072 velk --memory-limit 64M deep.vlk'
row limits  shape_deep_recursion          1   ''  "$overflow"  'ulimit -v 2500000; ulimit -t 5; velk runaway_deep.vlk'
row limits  deep_recursion_fits_the_stack 0   $'2900000\n'  ''  'ulimit -v 2500000; ulimit -t 5; velk deep.vlk'
row limits  shape_wide_output_64m         1   ''  "$oom"       'peak_under 131072 velk --memory-limit 64M wide_output.vlk'
row limits  shape_lookup_chain            1   ''  "$overflow"  'ulimit -v 2500000; ulimit -t 5; velk lookup_chain.vlk'
row limits  shape_lookup_chain_64m        1   ''  "$oom"       'peak_under 131072 velk --memory-limit 64M lookup_chain.vlk'
row limits  shape_wide_definitions        1   ''  "$overflow"  'ulimit -v 2500000; ulimit -t 5; velk wide_definitions.vlk'
row limits  shape_wide_definitions_64m    1   ''  "$oom"       'peak_under 131072 velk --memory-limit 64M wide_definitions.vlk'
row limits  endless_tail_calls_in_constant_space 124 ''  $'Fatal error: time limit exceeded\n'  'peak_under 20480 velk --time-limit 1 endless_tail_calls.vlk'
row limits  endless_file_under_64m        1   ''  "$oom"  'ulimit -v 2000000; peak_under 131072 velk --memory-limit 64M --time-limit 2 /dev/zero'
row limits  endless_stdin_default_limit   1   ''  "$oom"  'ulimit -v 2000000; velk - < /dev/zero'
row limits  endless_line_under_64m        1   ''  "$oom"  'ulimit -v 2000000; peak_under 131072 velk --memory-limit 64M -i < /dev/zero'
row limits  endless_file_past_the_system  1   ''  "$oom"  'ulimit -v 300000; velk --memory-limit 0 /dev/zero'
row limits  endless_line_past_the_system  1   ''  "$oom"  'ulimit -v 300000; velk --memory-limit 0 -i < /dev/zero'
# The formatter reads as loading does: bounded by the default memory limit
# (or the system's), with the same line; a file past it is not touched, and
# -l and -w go on to the next file.
row limits  format_endless_file           1   ''  "$oom"  'ulimit -v 2000000; velk --format /dev/zero'
row limits  format_list_endless_stdin     1   ''  "$oom"  'ulimit -v 2000000; velk --format -l - < /dev/zero'
row limits  format_endless_past_the_system 1  ''  "$oom"  'ulimit -v 300000; velk --format - < /dev/zero'
row limits  format_sparse_file_past_bound 1   $'plain.vlk\n3221225472\n'  "$oom$oom"  'truncate -s 3G huge.vlk; printf "puts( 1 )" > plain.vlk; velk --format -l huge.vlk plain.vlk; s=$?; velk --format -w huge.vlk; stat -c %s huge.vlk; rm huge.vlk; exit $s'
row limits  silent_fifo_past_time_limit   124 ''  $'Fatal error: time limit exceeded\n'  'timeout --preserve-status -s KILL 3 velk --time-limit 1 silent.fifo'
row limits  slow_stdin_past_time_limit    124 ''  $'Fatal error: time limit exceeded\n'  '(while printf "1 "; do sleep 0.05; done) | timeout --preserve-status -s KILL 3 velk --time-limit 1 -'

echo "command line ($group): $ran cases, $failures failed"
[ "$ran" -gt 0 ] && [ "$failures" = 0 ]
