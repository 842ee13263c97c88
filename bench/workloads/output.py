def leaves(depth, index):
    if depth:
        leaves(depth - 1, index * 2)
        leaves(depth - 1, index * 2 + 1)
    else:
        print("line", index)


leaves(20, 0)
