local function five(d, a, b, c, e)
    if d ~= 0 then
        return five(d - 1, b, c, e, a) + five(d - 1, e, a, b, c)
    end
    return a - e
end

print(five(20, 1, 10, 100, 1000))
