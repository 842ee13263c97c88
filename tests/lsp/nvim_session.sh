#!/usr/bin/env bash
# Runs nvim_session.lua in a headless Neovim, with editors/nvim and
# editors/vim on its runtime path as a user's configuration would have them.
#   nvim_session.sh VELK
set -euo pipefail
velk=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v nvim >/dev/null; then
    echo "nvim is not installed (apt-get install neovim)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VELK="$velk" WORK="$work" XDG_STATE_HOME="$work" XDG_CACHE_HOME="$work" XDG_DATA_HOME="$work" \
    timeout 120 nvim --headless --clean -n \
    --cmd "set runtimepath^=$root/editors/nvim,$root/editors/vim" \
    -c "luafile $root/tests/lsp/nvim_session.lua" </dev/null
