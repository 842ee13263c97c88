import sys
import threading

N = 1000000


def down(n):
    if n:
        return down(n - 1) + 1
    return 0


def main():
    print(down(N))


sys.setrecursionlimit(N + 1000)
threading.stack_size(1 << 30)
thread = threading.Thread(target=main)
thread.start()
thread.join()
