import sys
import threading

N = 1000000


def even(n):
    if n:
        return odd(n - 1)
    return 1


def odd(n):
    if n:
        return even(n - 1)
    return 0


def main():
    print(even(N) + odd(N) + even(N + 1) + odd(N + 1))


sys.setrecursionlimit(N + 1000)
threading.stack_size(1 << 30)
thread = threading.Thread(target=main)
thread.start()
thread.join()
