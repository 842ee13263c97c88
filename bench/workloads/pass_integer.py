import sys

N = 20000


def apply(k, n):
    return count(n - k)


def count(n):
    if n:
        return apply(1, n) + 1
    return 0


sys.setrecursionlimit(2 * N + 1000)
print(count(N))
