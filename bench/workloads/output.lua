local function leaves(depth, index)
    if depth ~= 0 then
        leaves(depth - 1, index * 2)
        leaves(depth - 1, index * 2 + 1)
    else
        print("line " .. index)
    end
end

leaves(20, 0)
