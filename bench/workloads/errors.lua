local source = assert(io.open(arg[1], "rb"))
local text = source:read("a")
source:close()
local stderr = io.stderr
for i = 1, #text do
    if text:byte(i) == 40 then
        stderr:write("Syntax error: invalid CVelkToken\n")
        stderr:write("Unknown message type\n")
    end
end
