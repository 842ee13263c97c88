import sys


def ack(m, n):
    if m:
        if n:
            return ack(m - 1, ack(m, n - 1))
        return ack(m - 1, 1)
    return n + 1


sys.setrecursionlimit(100000)
print(ack(3, 9))
