#!/usr/bin/env python3
"""Random keys typed into `velk -i` on a pseudo-terminal, to find a key
sequence that crashes or hangs the line editor: printable text, bytes 128 to
255, UTF-8 characters whole and cut, escape sequences (Meta keys, arrows,
function keys) and control keys, in bursts, each burst followed by Ctrl-C
and a line whose output must show. Sessions alternate between a UTF-8 locale
and the "C" locale, and are restarted now and then (and after Ctrl-D, which
ends one on an empty line).

    random_keys.py VELK [--seconds N] [--seed N] [--under COMMAND]

--under runs velk under a command, e.g. --under "valgrind -q
--error-exitcode=99": each session ends with Ctrl-D, and its status must be
0.

Not part of the test suite: run it by hand for as long as wanted. Ctrl-\\
and Ctrl-Z are never typed (the terminal sends SIGQUIT and SIGTSTP for
them, as for any program), and Ctrl-S is always followed by Ctrl-Q (flow
control). Exits 1 at the first failure, printing the keys of the session
that failed (a file of them is kept in the scratch directory, with the
history file the sessions shared), 0 otherwise.
"""
import argparse
import errno
import os
import pty
import random
import select
import shlex
import shutil
import signal
import struct
import sys
import tempfile
import termios
import fcntl
import time

PROBE_SECONDS = 20  # for a probe's output to show, or a session to end

arguments = argparse.ArgumentParser()
arguments.add_argument("velk")
arguments.add_argument("--seconds", type=float, default=60)
arguments.add_argument("--seed", type=int, default=None)
arguments.add_argument("--under", default="")
options = arguments.parse_args()
seed = options.seed if options.seed is not None else random.randrange(1 << 32)
rng = random.Random(seed)
scratch = tempfile.mkdtemp(prefix="velk_random_keys.")

PRINTABLE = [bytes([c]) for c in range(0x20, 0x7f)]
CONTROLS = [bytes([c]) for c in range(0x00, 0x20) if c not in (0x03, 0x04, 0x1a, 0x1c, 0x13)]
META = [b"\x1b" + bytes([c]) for c in range(0x20, 0x7f)] + [b"\x1b\x1b", b"\x1b\x7f", b"\x1b\x08", b"\x1b\x0c"]
CSI = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1b[H", b"\x1b[F", b"\x1bOA", b"\x1bOP", b"\x1b[3~",
       b"\x1b[2~", b"\x1b[1;5C", b"\x1b[1;5D", b"\x1b\x1b[C", b"\x1b\x1b[D", b"\x1b[15~", b"\x1b[200~"]
TEXT = ["é", "ø", "Ø", "ü", "ß", "Ǹ", "Ÿ", "€", "中", "😀", "\u0301", "ĸ"]


QUOTES = [b'"', b"'", b"`", b"\\"]


def key(text_share):
    """A key: text (quotes among it) at `text_share`, else any key, as often
    text as not."""
    if rng.random() < text_share:
        return rng.choice(QUOTES) if rng.random() < 0.15 else rng.choice(PRINTABLE)
    kind = rng.random()
    if kind < 0.35:
        return rng.choice(PRINTABLE)
    if kind < 0.50:
        return bytes([rng.randrange(0x80, 0x100)])
    if kind < 0.60:
        whole = rng.choice(TEXT).encode()
        return whole if rng.random() < 0.8 else whole[:rng.randrange(1, len(whole) + 1)]
    if kind < 0.75:
        return rng.choice(META) if rng.random() < 0.8 else b"\x1b" + bytes([rng.randrange(0x80, 0x100)])
    if kind < 0.82:
        return rng.choice(CSI)
    if kind < 0.985:
        return rng.choice(CONTROLS)
    if kind < 0.997:
        return b"\x13\x11"  # Ctrl-S, Ctrl-Q
    return b"\x04"


class Session:
    def __init__(self, number):
        self.locale = rng.choice(["C.UTF-8", "C"])
        self.log = open(os.path.join(scratch, f"session{number}.keys"), "wb")
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            environment = {"PATH": "/usr/bin:/bin", "TERM": rng.choice(["dumb", "xterm"]), "HOME": scratch,
                           "VELK_HISTORY": os.path.join(scratch, "history"), "LC_ALL": self.locale}
            command = shlex.split(options.under) + [options.velk, "-i"]
            os.execve(shutil.which(command[0]), command, environment)
        fcntl.ioctl(self.terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, rng.choice([20, 80, 200]), 0, 0))
        self.seen = b""
        self.ended = False

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.terminal], [], [], min(left, 0.05))
            if not ready:
                continue
            try:
                data = os.read(self.terminal, 65536)
            except OSError as error:
                if error.errno != errno.EIO:
                    raise
                data = b""
            if not data:
                self.ended = True
                return
            self.seen = (self.seen + data)[-200000:]

    def send(self, keys):
        self.log.write(keys)
        self.log.flush()
        sent = 0
        while sent < len(keys) and not self.ended:
            _, writable, _ = select.select([], [self.terminal], [], 0.05)
            if writable:
                sent += os.write(self.terminal, keys[sent:])
            self.pump(0)

    def probe(self, number):
        """Ctrl-C, then a line whose output must show."""
        marker = b"probe%d" % number
        # Each Ctrl-C alone: keys typed with it may go with the dropped line.
        for keys in (b"\x11\x03", b"\x03"):
            self.send(keys)
            self.pump(0.15)
        self.send(b"puts(\"" + marker + b"\")\r")
        deadline = time.monotonic() + PROBE_SECONDS
        start = len(self.seen)
        while time.monotonic() < deadline and not self.ended:
            if marker + b"\r\n1\r\n" in self.seen[max(0, start - 64):]:
                return True
            self.pump(0.05)
        return marker + b"\r\n1\r\n" in self.seen[max(0, start - 64):]

    def finish(self):
        """Ctrl-C and Ctrl-D: the session must end."""
        for keys in (b"\x11\x03", b"\x03", b"\x04"):
            self.send(keys)
            self.pump(0.15)
        deadline = time.monotonic() + PROBE_SECONDS
        while not self.ended and time.monotonic() < deadline:
            self.pump(0.05)
        if not self.ended:
            fail(self, "the session did not end at Ctrl-D: velk hangs")


def fail(session, message):
    print(f"FAILED (seed {seed}, locale {session.locale}): {message}")
    print(f"keys typed in that session: {session.log.name}")
    print(f"the terminal showed last: {session.seen[-2000:]!r}")
    sys.exit(1)


def check_end(session):
    """The session ended (at Ctrl-D on an empty line): it must have ended well."""
    _, status = os.waitpid(session.pid, 0)
    os.close(session.terminal)
    if os.WIFSIGNALED(status):
        fail(session, f"velk ended by signal {os.WTERMSIG(status)}")
    if os.WEXITSTATUS(status) != 0:
        fail(session, f"velk ended with status {os.WEXITSTATUS(status)}")


end = time.monotonic() + options.seconds
sessions = bursts = keys_typed = 0
while time.monotonic() < end:
    sessions += 1
    session = Session(sessions)
    # Keys typed before velk takes Ctrl-C would end it.
    deadline = time.monotonic() + PROBE_SECONDS
    while b"> " not in session.seen and not session.ended and time.monotonic() < deadline:
        session.pump(0.05)
    if b"> " not in session.seen:
        fail(session, "no first prompt")
    for _ in range(rng.randrange(5, 60)):
        if time.monotonic() >= end or session.ended:
            break
        text_share = rng.random()
        burst = b"".join(key(text_share) for _ in range(rng.randrange(1, 40)))
        if rng.random() < 0.5:
            burst += b"\r"
        session.send(burst)
        session.pump(rng.choice([0, 0.01, 0.05]))
        bursts += 1
        keys_typed += len(burst)
        if not session.ended and not session.probe(bursts) and not session.ended:
            fail(session, "no output for a probe line: velk hangs")
    if not session.ended:
        session.finish()
    check_end(session)

shutil.rmtree(scratch, ignore_errors=True)
print(f"random keys: {sessions} sessions, {bursts} bursts, {keys_typed} bytes typed, no crash or hang (seed {seed})")
