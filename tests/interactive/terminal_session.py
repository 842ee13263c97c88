#!/usr/bin/env python3
"""Sessions of `velk -i` on a pseudo-terminal. The first: the prompts, an
input over two lines, a syntax error the session survives, Ctrl-C at the
prompt dropping a partial input, Ctrl-C stopping a deep, endless recursion,
and Ctrl-D ending the session with status 0.

With --line-editing (a build with libedit), that session also recalls a
line, runs lines of 6,000 and 20,000 bytes pasted at the prompt and one
recalled, completes names with Tab (a built-in, a name it bound, and the
list of the names that fit; a Tab in a paste stays a blank), and enters an
input over two lines; then further sessions recall that input whole with
Up, from the history file the first one saved (mode 0600, in
$XDG_STATE_HOME/velk/history), and wait for Enter when its last line is
erased; cut a history of 1,200 entries back to the newest 1,000
(VELK_HISTORY naming the file); keep no history with VELK_HISTORY empty;
and say why when the file cannot be made or is too large; then type
characters past ASCII, Meta keys and bytes that are no character, in a
UTF-8 locale and in the "C" locale, and recall them from the history.
Without libedit, an arrow key and a function key are dropped from the
line, bytes past 127 reach the script as they are, and no history file
is made.

    terminal_session.py VELK [--line-editing]

HOME and XDG_STATE_HOME point into a scratch directory, so no session reads
or writes the real home (no ~/.editrc either). Exits 77 (skipped) when no
pseudo-terminal can be opened.
"""
import errno
import fcntl
import locale
import os
import re
import select
import shutil
import signal
import stat
import struct
import sys
import tempfile
import termios
import time

SKIPPED = 77
STEP_SECONDS = 30  # generous, for sanitizer builds on a busy machine
SESSION_SECONDS = 120

velk = sys.argv[1]
line_editing = "--line-editing" in sys.argv[2:]
try:
    import pty
except ImportError as error:
    print(f"skipped: no pseudo-terminal ({error})")
    sys.exit(SKIPPED)

scratch = tempfile.mkdtemp(prefix="velk_terminal_session.")
home = os.path.join(scratch, "home")
state = os.path.join(scratch, "state")
os.mkdir(home)
history_path = os.path.join(state, "velk", "history")


class Session:
    """One `velk -i` on a terminal of its own, and what it showed."""

    def __init__(self, environment=None):
        try:
            self.pid, self.terminal = pty.fork()
        except OSError as error:
            print(f"skipped: no pseudo-terminal ({error})")
            sys.exit(SKIPPED)
        if self.pid == 0:
            # velk leaves an ignored SIGINT ignored, as a shell's background
            # job inherits it; this session is in the foreground of its own
            # terminal.
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            os.environ["TERM"] = "dumb"
            for variable in ("LANG", "LC_CTYPE", "LC_ALL"):
                os.environ.pop(variable, None)
            os.environ["LC_ALL"] = "C"
            os.environ.pop("EDITRC", None)
            os.environ.pop("VELK_HISTORY", None)
            os.environ["HOME"] = home
            os.environ["XDG_STATE_HOME"] = state
            os.environ.update(environment or {})
            os.execv(velk, [velk, "-i"])
        fcntl.ioctl(self.terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 200, 0, 0))
        self.started = time.monotonic()
        self.seen = b""  # everything the terminal showed
        self.checked = 0  # how much of it the steps so far have matched

    def read_some(self, deadline):
        """Reads what the terminal shows until the deadline; False at its end."""
        left = deadline - time.monotonic()
        if left <= 0:
            return True
        ready, _, _ = select.select([self.terminal], [], [], min(left, 0.2))
        if not ready:
            return True
        try:
            data = os.read(self.terminal, 4096)
        except OSError as error:
            if error.errno == errno.EIO:  # the session closed the terminal
                return False
            raise
        if not data:
            return False
        self.seen += data
        return True

    def fail(self, message):
        print(f"FAILED: {message}")
        print(f"the terminal showed, after what earlier steps matched:\n{self.seen[self.checked:]!r}")
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        shutil.rmtree(scratch, ignore_errors=True)
        sys.exit(1)

    def expect(self, pattern, what):
        """Waits until what the screen showed after the last match matches `pattern`."""
        deadline = min(time.monotonic() + STEP_SECONDS, self.started + SESSION_SECONDS)
        regex = re.compile(pattern, re.DOTALL)
        while True:
            match = regex.search(self.seen, self.checked)
            if match:
                self.checked = match.end()
                return match
            if time.monotonic() >= deadline:
                self.fail(f"timed out waiting for {what}")
            if not self.read_some(deadline):
                match = regex.search(self.seen, self.checked)
                if match:
                    self.checked = match.end()
                    return match
                self.fail(f"the terminal closed before {what}")

    def expect_quiet(self, seconds, what):
        """Reads for a while; what arrives must hold no prompt."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.read_some(deadline):
            pass
        if re.search(rb"> $", self.seen[self.checked:]):
            self.fail(what)

    def send(self, keys):
        os.write(self.terminal, keys)

    def paste(self, keys):
        """Sends many keys at once, as a paste does, reading what the terminal
        shows meanwhile: velk echoes them, and a terminal left unread stops it."""
        deadline = min(time.monotonic() + STEP_SECONDS, self.started + SESSION_SECONDS)
        sent = 0
        while sent < len(keys):
            if time.monotonic() >= deadline:
                self.fail(f"timed out pasting a line, {sent} of {len(keys)} bytes sent")
            readable, writable, _ = select.select([self.terminal], [self.terminal], [], 0.2)
            if readable and not self.read_some(deadline):
                self.fail(f"the terminal closed while a line was pasted, {sent} of {len(keys)} bytes sent")
            if writable:
                sent += os.write(self.terminal, keys[sent:sent + 4096])

    def end(self):
        """Ctrl-D: the session must end with status 0."""
        self.send(b"\x04")
        deadline = time.monotonic() + STEP_SECONDS
        while self.read_some(deadline):
            if time.monotonic() >= deadline:
                self.fail("the session did not end at Ctrl-D")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.terminal)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            self.fail(f"the session ended with wait status {status}, not exit status 0")


def history_lines(path, session):
    try:
        with open(path, "rb") as file:
            return file.read().split(b"\n")[:-1]
    except OSError as error:
        session.fail(f"the history file {path} cannot be read ({error})")


PROMPT = rb"(?<!\.\.\. )> $"
CONTINUED = rb"\.\.\. $"

s = Session()
s.expect(PROMPT, "the first prompt")

s.send(b"x = 6\r")
s.expect(rb"\r\n6\r\n" + PROMPT, "the value of an assignment, then a prompt")

s.send(b"f = [n]{\r")
s.expect(CONTINUED, "the continuation prompt inside an open block")
s.send(b"mathmul(n, x) }\r")
s.expect(rb"\r\n\[ n, \]\{ \{ mathmul\( \$n, \$x, \); \}\}\r\n" + PROMPT, "the function, then a prompt")
s.send(b"f(7)\r")
s.expect(rb"\r\n42\r\n" + PROMPT, "a call of the function over two lines")

# A tab after no letter is a blank (with libedit too, where Tab completes
# a name).
s.send(b"puts(1,\t2)\r")
s.expect(rb"\r\n12\r\n2\r\n" + PROMPT, "a tab between two arguments")

s.send(b"1 $ 2\r")
s.expect(rb"Syntax error: invalid CVelkToken\r\n.*\r\n2\r\n" + PROMPT, "a syntax error, the value, a prompt")

# Ctrl-C at a continuation prompt: the partial input is dropped. Were it
# kept, "x" would be an argument of the open call and the prompt would
# still be "... ".
s.send(b"puts(\r")
s.expect(CONTINUED, "the continuation prompt inside an open call")
s.send(b"1,\r")
s.expect(CONTINUED, "the continuation prompt, again")
s.send(b"\x03")
s.expect(PROMPT, "a fresh prompt after Ctrl-C")
s.send(b"x\r")
s.expect(rb"\r\n6\r\n" + PROMPT, "the next input run on its own")

# Ctrl-C while a line is half typed.
s.send(b"mathadd(1")
time.sleep(0.2)
s.send(b"\x03")
s.expect(PROMPT, "a fresh prompt after Ctrl-C in a half-typed line")
s.send(b"mathadd(2, 3)\r")
s.expect(rb"\r\n5\r\n" + PROMPT, "the line typed after it, alone")

# A recursion a million calls deep whose last call never ends (2^60 calls):
# only Ctrl-C can stop it.
s.send(b"wide = [n]{ if(n, { wide(mathsub(n, 1)) wide(mathsub(n, 1)) }, { 0 }) }\r")
s.expect(PROMPT, "a prompt after the definition of wide")
s.send(b"deep = [n]{ if(n, { deep(mathsub(n, 1)) }, { puts(\"at the bottom\") wide(60) }) }\r")
s.expect(PROMPT, "a prompt after the definition of deep")
s.send(b"deep(1000000)\r")
s.expect(rb"at the bottom\r\n", "the recursion reaching its bottom")
s.expect_quiet(1.0, "the endless recursion ended by itself")
s.send(b"\x03")
match = s.expect(rb"(.*)Fatal error: interrupted\r\n" + PROMPT, "the interrupted run and a prompt")
if b"stack overflow" in match.group(1):
    s.fail("the run overflowed the stack instead of being interrupted")
s.send(b"f(2)\r")
s.expect(rb"\r\n12\r\n" + PROMPT, "an input after the interrupted one")

if line_editing:
    s.send(b"mathadd(40, 2)\r")
    s.expect(rb"\r\n42\r\n" + PROMPT, "a line to recall")
    s.send(b"\x10\r")  # Ctrl-P: the previous line of the history
    s.expect(rb"mathadd\(40, 2\)\r\n42\r\n" + PROMPT, "the recalled line run again")

    # Long pasted lines are edited whole, and so is one recalled from the
    # history. (libedit's readline emulation corrupted the heap past about
    # 1,020 bytes and aborted near 5.5 KB. Without libedit, a terminal in its
    # own line editing mode holds at most 4,095 bytes of a line.) The text
    # numbers its parts, so a byte lost, doubled or moved shows.
    for size in (6000, 20000):
        text = b"".join(b"%05d " % part for part in range(size // 6 + 1))[:size - len(b'puts("")')]
        s.paste(b'puts("' + text + b'")\r')
        s.expect(rb"\r\n" + re.escape(text) + rb"\r\n1\r\n" + PROMPT, f"the text of a {size}-byte line, its value")
    s.send(b"\x10\r")
    s.expect(rb"\r\n" + re.escape(text) + rb"\r\n1\r\n" + PROMPT, "the 20,000-byte line recalled and run again")
    s.send(b"f(2)\r")
    s.expect(rb"\r\n12\r\n" + PROMPT, "an input after the long lines")

if line_editing:
    # Tab completes a built-in, and a name the session bound; with several
    # names and no more in common, it lists them under the line, which is
    # then shown again. Each Tab is sent alone: one that comes with more
    # input behind it, as in a paste, is a blank.
    s.send(b"factorial = [n]{ mathmul(n, 2) }\r")
    s.expect(PROMPT, "a prompt after the definition of factorial")
    s.send(b"fac")
    s.expect(rb"fac$", "the start of a name")
    s.send(b"\t")
    s.expect(rb"torial$", "the name completed")
    s.send(b"(mathm")
    s.expect(rb"mathm$", "the start of a built-in")
    s.send(b"\t")
    s.expect(rb"mathmul$", "the built-in completed")
    s.send(b"(3, 7))\r")
    # Only factorial(mathmul(3, 7)) gives 42.
    s.expect(rb"\r\n42\r\n" + PROMPT, "the value of the completed line")
    s.send(b"math")
    s.expect(rb"math$", "a start that three built-ins share")
    s.send(b"\t")
    s.expect(rb"\r?\nmathadd  mathmul  mathsub\r?\n.*> math$", "the names that fit, and the line again")
    s.send(b"add(1, 2)\r")
    s.expect(rb"\r\n3\r\n" + PROMPT, "the value of the line completed by hand")
    # A Tab in a paste is a blank, even after a start of names ("ma").
    s.send(b"h = [ma]{ ma\t}\r")
    s.expect(rb"\r\n\[ ma, \]\{ \{ \$ma; \}\}\r\n" + PROMPT, "the pasted line, its Tab a blank")

    # An input over two lines, to be recalled whole by the next session.
    s.send(b"g = [n]{\r")
    s.expect(CONTINUED, "the continuation prompt of g")
    s.send(b"mathmul(n, 3) }\r")
    s.expect(rb"\r\n\[ n, \]\{ \{ mathmul\( \$n, 3, \); \}\}\r\n" + PROMPT, "the function g")
    # Up recalls it whole within the session too, its lines on lines of
    # their own, and it runs as one input.
    s.send(b"\x1b[A")
    s.expect(rb"g = \[n\]\{\r?\nmathmul\(n, 3\) \}$", "the two lines of g recalled")
    s.send(b"\r")
    s.expect(rb"\r\n\[ n, \]\{ \{ mathmul\( \$n, 3, \); \}\}\r\n" + PROMPT, "g recalled and run again")
else:
    # Without line editing, the terminal hands on what arrow and function
    # keys send (Up is ESC [ A): dropped, it opens no bracket.
    s.send(b"mathadd(1, 2)\x1b[A\r")
    s.expect(rb"\r\n3\r\n" + PROMPT, "a line with Up in it, its value, a prompt")
    s.send(b"puts(\x1bOP1\x1b[15~)\x1b[D\r")
    s.expect(rb"\r\n1\r\n1\r\n" + PROMPT, "a line with F1, F5 and Left in it")
    # Bytes past 127 reach the script as they are: UTF-8, and a Latin-1 byte.
    s.send(b'puts("caf\xc3\xa9\xf8")\r')
    s.expect(rb"\r\ncaf\xc3\xa9\xf8\r\n1\r\n" + PROMPT, "a line with bytes past 127 in it")

s.end()

if not line_editing:
    if os.path.exists(state):
        s.fail("a session without line editing made a history file")
    shutil.rmtree(scratch, ignore_errors=True)
    print("terminal session: every step matched")
    sys.exit(0)

# The history file the session saved: mode 0600, one entry a line, the
# input over two lines as one entry (its line feed written as a backslash
# and "n"), and the recalled input not kept twice in a row.
mode = stat.S_IMODE(os.stat(history_path).st_mode)
if mode != 0o600:
    s.fail(f"the history file has mode {mode:o}, not 600")
saved = history_lines(history_path, s)
if saved[-1:] != [b"g = [n]{\\nmathmul(n, 3) }"] or saved.count(saved[-1]) != 1:
    s.fail(f"the history file ends {saved[-3:]!r}")
# The lines of the input Ctrl-C dropped are an entry too.
if b"puts(\\n1," not in saved:
    s.fail(f"the history file lacks the dropped input: {saved!r}")

# A new session recalls it with Up.
s = Session()
s.expect(PROMPT, "the first prompt of the second session")
s.send(b"\x1b[A")
s.expect(rb"g = \[n\]\{\r?\nmathmul\(n, 3\) \}$", "the input of the first session recalled whole")
s.send(b"\r")
s.expect(rb"\r\n\[ n, \]\{ \{ mathmul\( \$n, 3, \); \}\}\r\n" + PROMPT, "the recalled input run")
s.send(b"g(4)\r")
s.expect(rb"\r\n12\r\n" + PROMPT, "the function it bound")
s.send(b"\x1b[A\x1b[A\x1b[A\x1b[A")
# (A dumb terminal blanks the rest of a longer line shown before with
# spaces, then backspaces over them.)
s.expect(rb"mathadd\(1, 2\)[ \x08]*$", "an older input of the first session")
s.send(b"\r")
s.expect(rb"\r\n3\r\n" + PROMPT, "the older input run")
# The last line of a recalled input erased back to its line feed: the
# input is not entered until Enter, so a new last line can be typed.
s.send(b"\x1b[A\x1b[A\x1b[A")
s.expect(rb"mathmul\(n, 3\) \}[ \x08]*$", "g recalled again")
s.send(b"\x7f" * len(b"mathmul(n, 3) }"))
s.expect_quiet(0.5, "the input was entered when its last line was erased")
if re.search(CONTINUED, s.seen[s.checked:]):
    s.fail("the erased input was entered: its second line is asked for")
s.send(b"mathmul(n, 5) }\r")
s.expect(rb"\r\n\[ n, \]\{ \{ mathmul\( \$n, 5, \); \}\}\r\n" + PROMPT, "g with its new last line")
s.end()

# VELK_HISTORY names the file. A history of 1,200 entries is cut back to
# its newest 1,000 (here when the session ends).
named = os.path.join(scratch, "named_history")
with open(named, "w") as file:
    file.writelines(f"puts({entry})\n" for entry in range(1200))
s = Session({"VELK_HISTORY": named})
s.expect(PROMPT, "the first prompt with VELK_HISTORY")
s.send(b"\x1b[A\r")
s.expect(rb"puts\(1199\)\r\n1199\r\n1\r\n" + PROMPT, "the newest entry of the named file")
s.end()
kept = history_lines(named, s)
if len(kept) != 1000 or kept[0] != b"puts(200)" or kept[-1] != b"puts(1199)":
    s.fail(f"the named history holds {len(kept)} entries, from {kept[:1]!r} to {kept[-1:]!r}")

# VELK_HISTORY empty: no history is read or written.
elsewhere = os.path.join(scratch, "elsewhere")
s = Session({"VELK_HISTORY": "", "XDG_STATE_HOME": elsewhere})
s.expect(PROMPT, "the first prompt with VELK_HISTORY empty")
s.send(b"\x1b[A")
s.send(b"puts(7)\r")
s.expect(rb"\r\n7\r\n1\r\n" + PROMPT, "a line, with nothing recalled")
s.end()
if os.path.exists(elsewhere):
    s.fail("VELK_HISTORY empty, and a history file was made")

# A file that cannot be made: one line says why, and the session goes on.
missing = os.path.join(scratch, "no", "such", "history")
s = Session({"VELK_HISTORY": missing})
s.expect(rb"velk: history not kept: cannot open " + re.escape(missing.encode()) +
         rb" \(No such file or directory\)\r\n" + PROMPT, "the line about the history, then a prompt")
s.send(b"puts(8)\r")
s.expect(rb"\r\n8\r\n1\r\n" + PROMPT, "a line after it")
s.end()

# Characters past ASCII, typed in a UTF-8 locale and in the "C" locale: each
# case a list of steps, the keys of a step sent together, then what the
# terminal must show (None: nothing, the next step follows a moment later),
# and a prompt at the end. What the script receives is the bytes typed, and
# no key runs libedit's command prompt (Meta-x: ESC x, or a Latin-1 "o"
# slash, which crashed libedit on an unclosed quote). In the "C" locale a
# byte past 127 is no character: it goes in as itself, and libedit shows
# its number.
UTF8 = "C.UTF-8"  # the UTF-8 locale every Debian has
META_KEYS = [b"\x1b" + bytes([key]) for key in range(0x20, 0x7f)]
character_cases = [
    (UTF8, "a string with an e acute", [(b'puts("caf\xc3\xa9")\r', rb'caf\xc3\xa9"\)\r\ncaf\xc3\xa9\r\n1\r\n')]),
    # Their code points are those of Meta-x, Meta-X, Meta-i and Meta-d.
    (UTF8, "letters that were Meta keys",
     [(b'puts("\xc3\xb8\xc3\x98\xc3\xa9\xc3\xa4")\r', rb'\r\n\xc3\xb8\xc3\x98\xc3\xa9\xc3\xa4\r\n1\r\n')]),
    # U+01F8 and U+0178 end in the bytes of Meta-x; then 3 and 4 bytes.
    (UTF8, "characters past U+00FF",
     [(b'puts("\xc7\xb8\xc5\xb8\xe2\x82\xac\xf0\x9f\x98\x80")\r', rb'\r\n\xc7\xb8\xc5\xb8\xe2\x82\xac\xf0\x9f\x98\x80\r\n1\r\n')]),
    (UTF8, "Tab after an e acute", [(b'puts("\xc3\xa9", mathm', rb"mathm$"), (b"\t", rb"mathmul$"),
                                    (b"(2, 3))\r", rb"\r\n\xc3\xa96\r\n2\r\n")]),
    (UTF8, "Meta-x, a quote, Enter", [(b"\x1bx", rb"\x07"), (b'"', rb'"$'), (b"\r", CONTINUED), (b"\x03", PROMPT)]),
    (UTF8, "Meta-X, a quote, Enter", [(b"\x1bX", rb"\x07"), (b'"', rb'"$'), (b"\r", CONTINUED), (b"\x03", PROMPT)]),
    # (Ctrl-C drops the line they left, whatever it is.)
    (UTF8, "every other Meta key", [(b"puts(\"\xc3\xa9 ab\") ", rb"ab\"\) $")] + [(key, None) for key in META_KEYS] +
     [(b"\x03", rb"\^C\r\n" + PROMPT), (b"puts(7)\r", rb"\r\n7\r\n1\r\n")]),
    (UTF8, "a Latin-1 o slash, a quote, Enter",
     [(b"\xf8", rb"\\U\+DCF8$"), (b'"', rb'"$'), (b"\r", CONTINUED), (b"\x03", PROMPT)]),
    # Last, to be recalled from the history file.
    (UTF8, "a Latin-1 byte in a string",
     [(b'puts("', rb'"$'), (b"\xf8", rb"\\U\+DCF8$"), (b'")\r', rb"\r\n\xf8\r\n1\r\n")]),
    ("C", "UTF-8 bytes", [(b'puts("caf\xc3\xa9")\r', rb'caf\\U\+DCC3\\U\+DCA9"\)\r\ncaf\xc3\xa9\r\n1\r\n')]),
    ("C", "Latin-1 bytes", [(b'puts("\xe9\xf8\xff")\r', rb"\r\n\xe9\xf8\xff\r\n1\r\n")]),
    ("C", "Tab after UTF-8 bytes", [(b'puts("\xc3\xa9", mathm', rb"mathm$"), (b"\t", rb"mathmul$"),
                                    (b"(2, 3))\r", rb"\r\n\xc3\xa96\r\n2\r\n")]),
    ("C", "a Latin-1 o slash, a quote, Enter",
     [(b"\xf8", rb"\\U\+DCF8$"), (b'"', rb'"$'), (b"\r", CONTINUED), (b"\x03", PROMPT)]),
]
try:
    locale.setlocale(locale.LC_CTYPE, UTF8)
    locale.setlocale(locale.LC_CTYPE, "C")
    have_utf8 = True
except locale.Error:
    print(f"the {UTF8} locale is missing: its cases are skipped")
    have_utf8 = False
characters_history = os.path.join(scratch, "characters_history")
for session_locale in ([UTF8] if have_utf8 else []) + ["C"]:
    s = Session({"LC_ALL": session_locale, "VELK_HISTORY": characters_history})
    s.expect(PROMPT, f"the first prompt in the {session_locale} locale")
    for case_locale, what, steps in character_cases:
        if case_locale != session_locale:
            continue
        for keys, shown in steps:
            s.send(keys)
            if shown is None:  # typed a moment apart, as a person would
                time.sleep(0.02)
                continue
            s.expect(shown, f"{what} ({session_locale}): what {keys!r} shows")
        if shown != PROMPT:
            s.expect(PROMPT, f"{what} ({session_locale}): the prompt after it")
    s.end()
    if session_locale == UTF8:
        saved = history_lines(characters_history, s)
        for entry in (b'puts("caf\xc3\xa9")', b'puts("\xf8")'):
            if entry not in saved:
                s.fail(f"the history file lacks {entry!r}: {saved!r}")
        # A new session recalls them: the last with Up, the first with
        # Meta-p (the input that starts as the line does).
        s = Session({"LC_ALL": UTF8, "VELK_HISTORY": characters_history})
        s.expect(PROMPT, "the first prompt of a session that recalls characters")
        s.send(b"\x1b[A")
        s.expect(rb'puts\("\\U\+DCF8"\)$', "the Latin-1 byte recalled")
        s.send(b"\r")
        s.expect(rb"\r\n\xf8\r\n1\r\n" + PROMPT, "the recalled Latin-1 byte run")
        s.send(b'puts("caf')
        s.expect(rb"caf$", "the start of a recalled line")
        s.send(b"\x1bp")
        s.expect(rb'caf\xc3\xa9"\)$', "the line with an e acute recalled")
        s.send(b"\r")
        s.expect(rb"\r\ncaf\xc3\xa9\r\n1\r\n" + PROMPT, "the recalled e acute run")
        s.end()

if line_editing:
    # vi's keys, chosen in ~/.editrc: ":" in command mode, libedit's command
    # prompt too (which crashed on an unclosed quote), is no key; it beeps.
    vi_home = os.path.join(scratch, "vi_home")
    os.mkdir(vi_home)
    with open(os.path.join(vi_home, ".editrc"), "w") as file:
        file.write("bind -v\n")
    s = Session({"HOME": vi_home})
    s.expect(PROMPT, "the first prompt with vi keys")
    for keys, shown in [(b"1", rb"1$"), (b"\x1b", None), (b":", rb"\x07"), (b'"', None),
                        (b"\r", rb"\r\n1\r\n" + PROMPT), (b"puts(7)\r", rb"\r\n7\r\n1\r\n" + PROMPT)]:
        s.send(keys)
        if shown is None:
            time.sleep(0.02)
            continue
        s.expect(shown, f"vi keys: what {keys!r} shows")
    s.end()

# A history file of 3 GB (sparse) is not read: one line says so at once,
# and the session goes on without touching it.
huge = os.path.join(scratch, "huge_history")
with open(huge, "w") as file:
    file.truncate(3 << 30)
s = Session({"VELK_HISTORY": huge})
s.expect(rb"velk: history not kept: " + re.escape(huge.encode()) + rb" is larger than 64 MiB\r\n" + PROMPT,
         "the line about the huge history, then a prompt")
s.send(b"puts(9)\r")
s.expect(rb"\r\n9\r\n1\r\n" + PROMPT, "a line after it")
s.end()
if os.path.getsize(huge) != 3 << 30:
    s.fail("the huge history file was changed")

shutil.rmtree(scratch, ignore_errors=True)
print("terminal session: every step matched")
