local function fib(n)
    if n - 1 ~= 0 then
        if n - 2 ~= 0 then
            return fib(n - 1) + fib(n - 2)
        end
        return 1
    end
    return 1
end

print(fib(30))
