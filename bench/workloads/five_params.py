def five(d, a, b, c, e):
    if d:
        return five(d - 1, b, c, e, a) + five(d - 1, e, a, b, c)
    return a - e


print(five(20, 1, 10, 100, 1000))
