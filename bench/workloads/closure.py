def walk(d, total):
    def add(x):
        return x + d

    if d:
        return walk(d - 1, walk(d - 1, add(total)))
    return add(total)


print(walk(20, 0))
