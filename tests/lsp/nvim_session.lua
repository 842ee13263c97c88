-- The language server through Neovim's own LSP client, set up by
-- editors/nvim/lua/velk.lua as a user sets it up: opens a script with a
-- syntax error, a run-time error and a warning, waits for the diagnostics
-- and checks their places and messages, asks for hover and definition,
-- then formats another buffer and compares it with `velk --format`.
-- Run by nvim_session.sh; prints what it received and exits 0 if all held.
local velk = os.getenv('VELK')
local work = os.getenv('WORK')
local failures = 0
local function say(text) io.stdout:write(text .. '\n') end
local function check(ok, what)
  if not ok then
    failures = failures + 1
    say('FAIL: ' .. what)
  end
end
local function finish()
  say(failures == 0 and 'all passed' or (failures .. ' failed'))
  os.exit(failures == 0 and 0 or 1)
end

require('velk').setup({ cmd = { velk, '--lsp' } })

local function write(path, text)
  local file = assert(io.open(path, 'wb'))
  file:write(text)
  file:close()
end

-- "é" takes two bytes and one UTF-16 unit: the client gets UTF-16
-- positions and must show the error under `missing`, at byte column 22.
local sample = table.concat({
  'square = [n]{ mathmul(n, n) }',
  'puts("é", square(3), missing)',
  'mathadd(1, "one")',
  'puts(square(2)',
  '',
}, '\n')
write(work .. '/sample.vlk', sample)
vim.cmd('edit ' .. work .. '/sample.vlk')
local buf = vim.api.nvim_get_current_buf()
check(vim.bo[buf].filetype == 'velk', 'the buffer has the filetype velk')

-- The run's hint (severity 4) comes with the last publication.
local function hint_arrived()
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    if d.severity == vim.diagnostic.severity.HINT then return true end
  end
  return false
end
check(vim.wait(15000, hint_arrived, 50), 'the diagnostics of the check and the run arrive')

local got = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  table.insert(got, string.format('%d:%d-%d:%d %d %s: %s', d.lnum, d.col, d.end_lnum, d.end_col, d.severity,
    d.source, d.message:gsub('\n', '\\n')))
end
table.sort(got)
say('diagnostics received (line:column-line:column in bytes from 0, severity, source: message):')
for _, line in ipairs(got) do say('  ' .. line) end
local want = {
  "1:22-1:29 1 velk run: Runtime error: Unknown variable\\n'missing' is not bound",
  '2:0-2:7 2 velk run: Runtime warning: Math operation on non-numeric type',
  '3:0-3:4 1 velk: Syntax error: unterminated function call',
  '3:0-3:4 1 velk: Unknown message type',
  '3:14-3:14 4 velk run: value: 1\\noutput:\\né9##INTERNAL',
}
check(vim.deep_equal(got, want), 'the diagnostics and their places')

local function request(method, line, character)
  local params = {
    textDocument = vim.lsp.util.make_text_document_params(),
    position = { line = line, character = character },
  }
  local responses = vim.lsp.buf_request_sync(buf, method, params, 5000) or {}
  for _, response in pairs(responses) do return response.result end
end

-- Hover over `n` in the body: the parameter that binds it.
local hover = request('textDocument/hover', 0, 22)
local text = hover and hover.contents and hover.contents.value or ''
say('hover over n: ' .. text:gsub('\n', '\\n'))
check(text:find('a parameter of `square = [n]{...}`', 1, true), 'hover names the parameter')
-- Hover over a built-in: its signature.
hover = request('textDocument/hover', 2, 2)
text = hover and hover.contents and hover.contents.value or ''
check(text:find('mathadd(...)', 1, true), 'hover over a built-in gives its signature')

-- Definition of `square` in its call on line 2: the assignment on line 1.
local places = request('textDocument/definition', 1, 12) or {}
local first = places[1] or {}
check(#places == 1 and first.range and first.range.start.line == 0 and first.range.start.character == 0
  and first.range['end'].character == 6, 'definition of square: its assignment')

-- Formatting a buffer without syntax errors gives what velk --format gives.
local messy = 'twice=[f , x]{f(f( x ))}\n\n\n\nputs(twice([n]{mathadd(n,n)},3))\n'
write(work .. '/messy.vlk', messy)
vim.cmd('edit ' .. work .. '/messy.vlk')
buf = vim.api.nvim_get_current_buf()
check(vim.wait(5000, function() return #vim.lsp.buf_get_clients(buf) > 0 end, 50), 'the second buffer is attached')
local expected = vim.fn.system({ velk, '--format', work .. '/messy.vlk' })
vim.lsp.buf.formatting_sync(nil, 5000)
-- What the editor saves.
vim.cmd('write')
local file = assert(io.open(work .. '/messy.vlk', 'rb'))
local formatted = file:read('a')
file:close()
say('formatted buffer:\n' .. formatted)
check(formatted == expected, 'the formatted buffer is what velk --format writes:\n' .. expected)
check(formatted ~= messy, 'formatting changed the buffer')

finish()
