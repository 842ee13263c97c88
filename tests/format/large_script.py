#!/usr/bin/env python3
"""Writes a script of about SIZE bytes, for timing velk --format against
velk --check on it (the formatter should stay linear in the text):

    python3 tests/format/large_script.py 10485760 > big.vlk
    time velk --check big.vlk; time velk --format big.vlk > /dev/null

The script reads without a syntax error and is not in the layout: each
piece has a function with a string that holds a line feed, a call too
long for one line, blank lines, nested blocks and a parameter list written
with a blank inside its name.
"""
import sys


def name(i):
    letters = ""
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        letters += chr(97 + r)
    return letters


def main():
    size = int(sys.argv[1])
    numbers = ",".join(str(n) for n in range(1, 31))
    out, total, i = [], 0, 0
    while total < size:
        n = name(i)
        piece = ('%s=[n,m]{if(mathsub(n,1),{mathadd(%s(mathsub(n,1),m),%s(mathsub(n,2),m))},{puts("line\none of %s", m) 1})}\n'
                 'puts(%s(3,"x"),mathadd(%s))\n\n\n'
                 '{ {  { q = [a b,c]{ a } q(1 2) } } }\n') % (n, n, n, n, n, numbers)
        out.append(piece)
        total += len(piece)
        i += 1
    sys.stdout.write("".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
