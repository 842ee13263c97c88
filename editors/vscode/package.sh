#!/usr/bin/env bash
# Packages the VS Code extension into OUT_DIR/velk-VERSION.vsix: a copy of
# this folder with the TextMate grammar of editors/textmate, its npm
# packages installed from the lock file, packed by @vscode/vsce.
#   package.sh OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here"/. "$work"/
mkdir -p "$work/syntaxes"
cp "$here/../textmate/velk.tmLanguage.json" "$work/syntaxes/"
cd "$work"
npm ci --no-audit --no-fund --loglevel=error
version=$(node -p 'require("./package.json").version')
npx --no-install vsce package --allow-missing-repository --skip-license -o "$out/velk-$version.vsix"
