local N = 1000000
local odd

local function even(n)
    if n ~= 0 then
        return odd(n - 1)
    end
    return 1
end

function odd(n)
    if n ~= 0 then
        return even(n - 1)
    end
    return 0
end

print(even(N) + odd(N) + even(N + 1) + odd(N + 1))
