local function tree(d)
    if d ~= 0 then
        return tree(d - 1) + tree(d - 1) + 1
    end
    return 1
end

print(tree(21))
