def chain(d, k):
    if k:
        if k:
            if k:
                if k:
                    if k:
                        if k:
                            if k:
                                if k:
                                    if k:
                                        if k:
                                            if k:
                                                if k:
                                                    if k:
                                                        if k:
                                                            if k:
                                                                if k:
                                                                    if k:
                                                                        if k:
                                                                            if k:
                                                                                if d:
                                                                                    return chain(d - 1, k) + chain(d - 1, k)
                                                                                return k


print(chain(19, 1))
