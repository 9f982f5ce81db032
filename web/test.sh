#!/bin/sh
# The inspector's test in headless Chromium, as CI runs it: the WebAssembly build and pellar made
# when missing or out of date (the package's prepare.sh), web/'s development tools from
# package-lock.json (npm ci, install scripts off: esbuild and puppeteer-core need none), the page
# built into dist/index.html, then the tests, which write their screenshots into
# build/artifacts/web/. Debian packages: nodejs, npm and those of `scripts/setup js` (Chromium at
# /usr/bin/chromium, or CHROMIUM=path).
set -eu
cd "$(dirname "$0")"
sh ../bindings/js/prepare.sh
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
fi
node build.mjs ../bindings/js/qor.wasm
node --test test/
