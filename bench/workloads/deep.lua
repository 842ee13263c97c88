local N = 1000000

local function down(n)
    if n ~= 0 then
        return down(n - 1) + 1
    end
    return 0
end

print(down(N))
