#!/usr/bin/env python3
"""The formatter's properties, over the golden corpus (generated cases
too), the examples and generated programs (tests/differential/generate.py):

- a script with syntax errors is not formatted: `velk --format` prints
  nothing, writes the diagnostics `velk --check` writes, status 1;
- formatting is idempotent: the formatted script formats to itself;
- the formatted script does exactly what the original does: the same bytes
  on standard output and standard error, and the same status.

    check_properties.py [--shallow] VELK ROOT [GENERATED [FIRST_SEED]]

ROOT is the source tree. GENERATED programs that format (default 1000; those with syntax errors are
checked too, besides) start at
FIRST_SEED (default: from the clock, printed, so that each run covers new
programs and a failure can be run again). --shallow leaves out the golden cases
of the limit and files themes (deep, long or large), for the slow builds.
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time

TIMEOUT = 120


def run(argv, stdin=b""):
    done = subprocess.run(argv, input=stdin, capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout, done.stderr


def check(velk, name, source, stdin, work):
    """The faults found in one script, as lines, and whether it was formatted."""
    path = os.path.join(work, "script.vlk")
    with open(path, "wb") as f:
        f.write(source)
    status, formatted, errors = run([velk, "--format", path])
    if status != 0:
        check_status, check_out, check_err = run([velk, "--check", path])
        if status == 1 and formatted == b"" and check_status == 1 and errors == check_err:
            return [], False
        return ["%s: --format status %d, --check status %d; --format wrote %r and %r, --check %r"
                % (name, status, check_status, formatted[:200], errors[:200], check_err[:200])], False
    faults = []
    formatted_path = os.path.join(work, "formatted.vlk")
    with open(formatted_path, "wb") as f:
        f.write(formatted)
    again = run([velk, "--format", formatted_path])
    if again != (0, formatted, b""):
        faults.append("%s: not idempotent (status %d)" % (name, again[0]))
    before = run([velk, path], stdin)
    after = run([velk, formatted_path], stdin)
    for what, a, b in (("status", before[0], after[0]), ("standard output", before[1], after[1]),
                       ("standard error", before[2], after[2])):
        if a != b:
            faults.append("%s: formatted script differs in %s: %r, then %r" % (name, what, a, b)[:500])
    return faults, True


def corpus(root):
    """(name, source, stdin) of every golden case and example script."""
    for top in ("tests/golden", "examples"):
        for folder, _, files in sorted(os.walk(os.path.join(root, top))):
            for file in sorted(files):
                if not file.endswith((".vlk", ".gen")):
                    continue
                path = os.path.join(folder, file)
                stdin_path = path[:-4] + ".stdin"
                stdin = b""
                if os.path.exists(stdin_path):
                    with open(stdin_path, "rb") as f:
                        stdin = f.read()
                if file.endswith(".gen"):  # a bash script that writes the case's script
                    source = subprocess.run(["bash", path], capture_output=True, check=True).stdout
                else:
                    with open(path, "rb") as f:
                        source = f.read()
                yield os.path.relpath(path, root), source, stdin


def main():
    args = sys.argv[1:]
    shallow = bool(args) and args[0] == "--shallow"
    if shallow:
        args = args[1:]
    if len(args) < 2:
        sys.stderr.write(__doc__)
        return 2
    velk, root = os.path.abspath(args[0]), args[1]
    count = int(args[2]) if len(args) > 2 else 1000
    first = int(args[3]) if len(args) > 3 else int(time.time()) % 1000000 * 1000
    sys.path.insert(0, os.path.join(root, "tests", "differential"))
    import generate  # noqa: E402

    def one(case):
        with tempfile.TemporaryDirectory() as work:
            return check(velk, case[0], case[1], case[2], work)

    # Many generated programs hold syntax errors on purpose; they are checked
    # too, but COUNT is the number of programs that were formatted.
    formatted, seed, faults = 0, first, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        while formatted < count:
            batch = [("generated seed %d" % s, generate.program_bytes(s), b"") for s in range(seed, seed + 200)]
            seed += len(batch)
            for found, was_formatted in pool.map(one, batch):
                faults += found
                formatted += was_formatted
    print("%d generated programs formatted, seeds %d to %d" % (formatted, first, seed - 1))

    cases = list(corpus(root))

    # The deep and large cases take much memory: one at a time, after the rest.
    alone = [case for case in cases if case[0].startswith(("tests/golden/limit/", "tests/golden/files/"))]
    together = [case for case in cases if case not in alone]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        faults += [fault for found, _ in pool.map(one, together) for fault in found]
    for case in [] if shallow else alone:
        faults += one(case)[0]
    for fault in faults:
        print(fault)
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
