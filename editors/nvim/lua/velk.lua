-- velk for Neovim (0.7 and later): starts the language server, `velk --lsp`,
-- for every buffer of filetype velk (*.vlk). Put this folder on the runtime
-- path (or copy this file to ~/.config/nvim/lua/velk.lua) and call
--
--   require('velk').setup()
--
-- from init.lua. Options: `cmd`, the command that starts the server
-- (default { 'velk', '--lsp' }); `run`, false to show only syntax errors and
-- not run scripts as they are edited (default true).
local M = {}

local client_id = nil

local function start(options, bufnr)
  local config = {
    name = 'velk',
    cmd = options.cmd or { 'velk', '--lsp' },
    root_dir = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(bufnr), ':p:h'),
    init_options = { run = options.run ~= false },
  }
  if vim.lsp.start then -- Neovim 0.8 and later: one client, reused
    vim.lsp.start(config, { bufnr = bufnr })
    return
  end
  if not client_id or not vim.lsp.get_client_by_id(client_id) then
    client_id = vim.lsp.start_client(config)
  end
  if client_id then
    vim.lsp.buf_attach_client(bufnr, client_id)
  end
end

function M.setup(options)
  options = options or {}
  vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
    pattern = '*.vlk',
    callback = function(args) vim.bo[args.buf].filetype = 'velk' end,
  })
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'velk',
    callback = function(args) start(options, args.buf) end,
  })
end

return M
