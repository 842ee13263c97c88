local N = 20000
local count

local function apply(k, n)
    return count(n - k)
end

function count(n)
    if n ~= 0 then
        return apply(1, n) + 1
    end
    return 0
end

print(count(N))
