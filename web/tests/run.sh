#!/usr/bin/env bash
# velk web playground: runs the browser tests (web/tests/playground.test.mjs)
# on a built playground, against the native binary, in headless Chromium.
#   bash web/tests/run.sh [BUILD_WEB_DIR] [NATIVE_VELK]
# Defaults: build-web and build/velk at the top of the tree; the playground
# is BUILD_WEB_DIR/playground, and the page's picture goes to
# BUILD_WEB_DIR/playground.png (VELK_SCREENSHOT sets another place).
# VELK_CHROMIUM names the browser, else chromium is looked for on PATH.
# Installs web/node_modules from the vendored tarballs first if it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_web=$(realpath -m -- "${1:-$root/build-web}")
native=$(realpath -m -- "${2:-$root/build/velk}")

if [ ! -f "$build_web/playground/index.html" ]; then
    echo "web tests: no playground in $build_web; build it with" >&2
    echo "  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release && cmake --build build-web --target playground" >&2
    exit 2
fi
if [ ! -x "$native" ]; then
    echo "web tests: no native velk at $native" >&2
    exit 2
fi
if [ ! -f "$root/web/node_modules/playwright-core/package.json" ]; then
    (cd "$root/web" && npm ci --offline --no-audit --no-fund --no-update-notifier --cache "$build_web/npm-cache")
fi

export VELK_PLAYGROUND_DIR="$build_web/playground"
export VELK_NATIVE="$native"
export VELK_SCREENSHOT="${VELK_SCREENSHOT:-$build_web/playground.png}"
exec node --test --test-reporter=spec "$root/web/tests/playground.test.mjs"
