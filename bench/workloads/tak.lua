local N = 7

local function less(a, b)
    if b ~= 0 then
        if a ~= 0 then
            return less(a - 1, b - 1)
        end
        return 1
    end
    return 0
end

local function tak(x, y, z)
    if less(y, x) ~= 0 then
        return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
    end
    return z
end

print(tak(N * 3, N * 2, N))
