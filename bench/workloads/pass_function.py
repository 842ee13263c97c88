import sys

N = 20000


def apply(f, n):
    return f(n)


def count(n):
    if n:
        return apply(count, n - 1) + 1
    return 0


sys.setrecursionlimit(2 * N + 1000)
print(count(N))
