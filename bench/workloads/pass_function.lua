local N = 20000

local function apply(f, n)
    return f(n)
end

local function count(n)
    if n ~= 0 then
        return apply(count, n - 1) + 1
    end
    return 0
end

print(count(N))
