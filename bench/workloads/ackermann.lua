local function ack(m, n)
    if m ~= 0 then
        if n ~= 0 then
            return ack(m - 1, ack(m, n - 1))
        end
        return ack(m - 1, 1)
    end
    return n + 1
end

print(ack(3, 9))
