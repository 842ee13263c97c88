def tree(d):
    if d:
        return tree(d - 1) + tree(d - 1) + 1
    return 1


print(tree(21))
