def less(a, b):
    if b:
        if a:
            return less(a - 1, b - 1)
        return 1
    return 0


def tak(x, y, z):
    if less(y, x):
        return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
    return z


N = 7
print(tak(N * 3, N * 2, N))
