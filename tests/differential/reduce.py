#!/usr/bin/env python3
"""Shrinks a generated program on which two velk binaries disagree.

    reduce.py [--tail] REFERENCE_VELK NEW_VELK SEED

Takes the top-level statements of the program generate.py makes for SEED,
drops as many of them as it can while the two binaries still disagree (on
standard output, standard error or exit status), and prints what is left.
With --tail, the program is the one generate.py --tail makes.
Any subset of the statements still terminates: every statement keeps, on its
own, the rules that generate.py relies on. Progress goes to standard error.
"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402
import tail_programs  # noqa: E402

TIMEOUT = float(os.environ.get("VELK_DIFF_TIMEOUT", "5"))


def run(binary, directory):
    try:
        done = subprocess.run(["velk", "program.vlk"], executable=binary, cwd=directory,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        return (done.returncode, done.stdout, done.stderr)
    except subprocess.TimeoutExpired:
        return None


def join(statements, crlf):
    text = "\n".join(statements) + "\n"
    return text.replace("\n", "\r\n") if crlf else text


class Oracle:
    def __init__(self, reference, candidate, crlf):
        self.reference = reference
        self.candidate = candidate
        self.crlf = crlf
        self.tries = 0
        self.directory = tempfile.mkdtemp(prefix="velk-reduce.")

    def disagree(self, statements):
        self.tries += 1
        with open(os.path.join(self.directory, "program.vlk"), "wb") as out:
            out.write(join(statements, self.crlf).encode("latin-1"))
        expected = run(self.reference, self.directory)
        if expected is None:
            return False        # the reference did not finish: not a usable case
        return run(self.candidate, self.directory) != expected


def reduce(items, disagree):
    """Delta debugging over a list: the smallest sublist found that still
    disagrees (each single item removal tried at the end)."""
    chunks = 2
    while len(items) >= 2:
        size = (len(items) + chunks - 1) // chunks
        for start in range(0, len(items), size):
            rest = items[:start] + items[start + size:]
            if rest and disagree(rest):
                items = rest
                chunks = max(chunks - 1, 2)
                sys.stderr.write("  %d statements\n" % len(items))
                break
        else:
            if chunks >= len(items):
                break
            chunks = min(len(items), chunks * 2)
    i = 0
    while i < len(items) and len(items) > 1:
        rest = items[:i] + items[i + 1:]
        if disagree(rest):
            items = rest
        else:
            i += 1
    return items


def main():
    args = sys.argv[1:]
    tail = bool(args) and args[0] == "--tail"
    if tail:
        args = args[1:]
    if len(args) != 3 or not args[2].isdigit():
        sys.stderr.write("usage: reduce.py [--tail] REFERENCE_VELK NEW_VELK SEED\n")
        return 2
    reference, candidate, seed = os.path.abspath(args[0]), os.path.abspath(args[1]), int(args[2])
    if tail:
        original = tail_programs.program_bytes(seed)
        statements = tail_programs.TailGen(seed).statements()
    else:
        original = generate.program_bytes(seed)
        statements = generate.Gen(seed).statements()
    oracle = Oracle(reference, candidate, b"\r\n" in original)
    with open(os.path.join(oracle.directory, "program.vlk"), "wb") as out:
        out.write(original)
    expected = run(reference, oracle.directory)
    if expected is None or run(candidate, oracle.directory) == expected:
        sys.stderr.write("reduce.py: the binaries agree on seed %d (or the reference timed out)\n" % seed)
        return 1
    if not oracle.disagree(statements):
        sys.stderr.write("reduce.py: the disagreement needs the original layout; not reduced\n")
        sys.stdout.buffer.write(original)
        return 0
    sys.stderr.write("seed %d: %d statements\n" % (seed, len(statements)))
    kept = reduce(statements, oracle.disagree)
    sys.stderr.write("seed %d: %d statements left after %d runs\n" % (seed, len(kept), oracle.tries))
    sys.stdout.buffer.write(join(kept, oracle.crlf).encode("latin-1"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
