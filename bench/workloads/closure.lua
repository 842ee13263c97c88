local function walk(d, total)
    local function add(x)
        return x + d
    end
    if d ~= 0 then
        return walk(d - 1, walk(d - 1, add(total)))
    end
    return add(total)
end

print(walk(20, 0))
