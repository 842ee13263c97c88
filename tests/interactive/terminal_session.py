#!/usr/bin/env python3
"""A session of `velk -i` on a pseudo-terminal: the prompts, an input over
two lines, a syntax error the session survives, Ctrl-C at the prompt
dropping a partial input, Ctrl-C stopping a deep, endless recursion, and
Ctrl-D ending the session with status 0. With --line-editing (a build with
libedit), the history recalls a line too, and lines of 6,000 and 20,000
bytes pasted at the prompt, and one recalled, run whole.

    terminal_session.py VELK [--line-editing]

Exits 77 (skipped) when no pseudo-terminal can be opened.
"""
import errno
import fcntl
import os
import re
import select
import signal
import struct
import sys
import termios
import time

SKIPPED = 77
STEP_SECONDS = 30  # generous, for sanitizer builds on a busy machine
SESSION_SECONDS = 120

velk = sys.argv[1]
line_editing = "--line-editing" in sys.argv[2:]
try:
    import pty
    pid, terminal = pty.fork()
except (ImportError, OSError) as error:
    print(f"skipped: no pseudo-terminal ({error})")
    sys.exit(SKIPPED)

if pid == 0:
    # velk leaves an ignored SIGINT ignored, as a shell's background job
    # inherits it; this session is in the foreground of its own terminal.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    os.environ["TERM"] = "dumb"
    os.environ.pop("EDITRC", None)
    os.environ["HOME"] = "/nonexistent"  # no ~/.editrc
    os.execv(velk, [velk, "-i"])

fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 200, 0, 0))
started = time.monotonic()
seen = b""     # everything the terminal showed
checked = 0    # how much of it the steps so far have matched


def read_some(deadline):
    """Reads what the terminal shows until the deadline; False at its end."""
    global seen
    left = deadline - time.monotonic()
    if left <= 0:
        return True
    ready, _, _ = select.select([terminal], [], [], min(left, 0.2))
    if not ready:
        return True
    try:
        data = os.read(terminal, 4096)
    except OSError as error:
        if error.errno == errno.EIO:  # the session closed the terminal
            return False
        raise
    if not data:
        return False
    seen += data
    return True


def fail(message):
    print(f"FAILED: {message}")
    print(f"the terminal showed, after what earlier steps matched:\n{seen[checked:]!r}")
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    sys.exit(1)


def expect(pattern, what):
    """Waits until what the screen showed after the last match matches `pattern`."""
    global checked
    deadline = min(time.monotonic() + STEP_SECONDS, started + SESSION_SECONDS)
    regex = re.compile(pattern, re.DOTALL)
    while True:
        match = regex.search(seen, checked)
        if match:
            checked = match.end()
            return match
        if time.monotonic() >= deadline:
            fail(f"timed out waiting for {what}")
        if not read_some(deadline):
            match = regex.search(seen, checked)
            if match:
                checked = match.end()
                return match
            fail(f"the terminal closed before {what}")


def expect_quiet(seconds, what):
    """Reads for a while; what arrives must hold no prompt."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and read_some(deadline):
        pass
    if re.search(rb"> $", seen[checked:]):
        fail(what)


def send(keys):
    os.write(terminal, keys)


def paste(keys):
    """Sends many keys at once, as a paste does, reading what the terminal
    shows meanwhile: velk echoes them, and a terminal left unread stops it."""
    deadline = min(time.monotonic() + STEP_SECONDS, started + SESSION_SECONDS)
    sent = 0
    while sent < len(keys):
        if time.monotonic() >= deadline:
            fail(f"timed out pasting a line, {sent} of {len(keys)} bytes sent")
        readable, writable, _ = select.select([terminal], [terminal], [], 0.2)
        if readable and not read_some(deadline):
            fail(f"the terminal closed while a line was pasted, {sent} of {len(keys)} bytes sent")
        if writable:
            sent += os.write(terminal, keys[sent:sent + 4096])


PROMPT = rb"(?<!\.\.\. )> $"
CONTINUED = rb"\.\.\. $"

expect(PROMPT, "the first prompt")

send(b"x = 6\r")
expect(rb"\r\n6\r\n" + PROMPT, "the value of an assignment, then a prompt")

send(b"f = [n]{\r")
expect(CONTINUED, "the continuation prompt inside an open block")
send(b"mathmul(n, x) }\r")
expect(rb"\r\n\[ n, \]\{ \{ mathmul\( \$n, \$x, \); \}\}\r\n" + PROMPT, "the function, then a prompt")
send(b"f(7)\r")
expect(rb"\r\n42\r\n" + PROMPT, "a call of the function over two lines")

# A tab is a blank (with libedit too, where it could complete a file name).
send(b"puts(1,\t2)\r")
expect(rb"\r\n12\r\n2\r\n" + PROMPT, "a tab between two arguments")

send(b"1 $ 2\r")
expect(rb"Syntax error: invalid CVelkToken\r\n.*\r\n2\r\n" + PROMPT, "a syntax error, the value, a prompt")

# Ctrl-C at a continuation prompt: the partial input is dropped. Were it
# kept, "x" would be an argument of the open call and the prompt would
# still be "... ".
send(b"puts(\r")
expect(CONTINUED, "the continuation prompt inside an open call")
send(b"1,\r")
expect(CONTINUED, "the continuation prompt, again")
send(b"\x03")
expect(PROMPT, "a fresh prompt after Ctrl-C")
send(b"x\r")
expect(rb"\r\n6\r\n" + PROMPT, "the next input run on its own")

# Ctrl-C while a line is half typed.
send(b"mathadd(1")
time.sleep(0.2)
send(b"\x03")
expect(PROMPT, "a fresh prompt after Ctrl-C in a half-typed line")
send(b"mathadd(2, 3)\r")
expect(rb"\r\n5\r\n" + PROMPT, "the line typed after it, alone")

# A recursion a million calls deep whose last call never ends (2^60 calls):
# only Ctrl-C can stop it.
send(b"wide = [n]{ if(n, { wide(mathsub(n, 1)) wide(mathsub(n, 1)) }, { 0 }) }\r")
expect(PROMPT, "a prompt after the definition of wide")
send(b"deep = [n]{ if(n, { deep(mathsub(n, 1)) }, { puts(\"at the bottom\") wide(60) }) }\r")
expect(PROMPT, "a prompt after the definition of deep")
send(b"deep(1000000)\r")
expect(rb"at the bottom\r\n", "the recursion reaching its bottom")
expect_quiet(1.0, "the endless recursion ended by itself")
send(b"\x03")
match = expect(rb"(.*)Fatal error: interrupted\r\n" + PROMPT, "the interrupted run and a prompt")
if b"stack overflow" in match.group(1):
    fail("the run overflowed the stack instead of being interrupted")
send(b"f(2)\r")
expect(rb"\r\n12\r\n" + PROMPT, "an input after the interrupted one")

if line_editing:
    send(b"mathadd(40, 2)\r")
    expect(rb"\r\n42\r\n" + PROMPT, "a line to recall")
    send(b"\x10\r")  # Ctrl-P: the previous line of the history
    expect(rb"mathadd\(40, 2\)\r\n42\r\n" + PROMPT, "the recalled line run again")

    # Long pasted lines are edited whole, and so is one recalled from the
    # history. (libedit's readline emulation corrupted the heap past about
    # 1,020 bytes and aborted near 5.5 KB. Without libedit, a terminal in its
    # own line editing mode holds at most 4,095 bytes of a line.) The text
    # numbers its parts, so a byte lost, doubled or moved shows.
    for size in (6000, 20000):
        text = b"".join(b"%05d " % part for part in range(size // 6 + 1))[:size - len(b'puts("")')]
        paste(b'puts("' + text + b'")\r')
        expect(rb"\r\n" + re.escape(text) + rb"\r\n1\r\n" + PROMPT, f"the text of a {size}-byte line, its value")
    send(b"\x10\r")
    expect(rb"\r\n" + re.escape(text) + rb"\r\n1\r\n" + PROMPT, "the 20,000-byte line recalled and run again")
    send(b"f(2)\r")
    expect(rb"\r\n12\r\n" + PROMPT, "an input after the long lines")

send(b"\x04")
deadline = time.monotonic() + STEP_SECONDS
while read_some(deadline):
    if time.monotonic() >= deadline:
        fail("the session did not end at Ctrl-D")
_, status = os.waitpid(pid, 0)
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    fail(f"the session ended with wait status {status}, not exit status 0")
print("terminal session: every step matched")
