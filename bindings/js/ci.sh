#!/usr/bin/env bash
# What CI runs for the JavaScript package: the WebAssembly build (cmake's wasm preset, built when
# missing or out of date) copied beside qor.js, the development tools from package-lock.json
# (npm ci), the declarations checked with tsc --strict, the tests under node --test (they write
# the vector files with $PELLAR_BUILD/pellar) and pellar-diff against the package's wrapper for
# 3000 cases, which must agree on every case and skip none. Debian packages: nodejs, npm, and
# those of `scripts/setup js`.
#
#   PELLAR_BUILD  a build directory holding pellar and pellar-diff (default build/default)
set -euo pipefail
cd "$(dirname "$0")"
PELLAR_BUILD=$(cd "${PELLAR_BUILD:-../../build/default}" && pwd)
export PELLAR=$PELLAR_BUILD/pellar

echo "js: the WebAssembly build"
sh ./prepare.sh

echo "js: npm ci ($(node --version))"
npm ci --no-audit --no-fund --loglevel=error

echo "js: tsc --strict"
npx tsc -p .

echo "js: node --test"
node --test test/api.test.mjs test/corpus.test.mjs test/readme.test.mjs

echo "js: pellar-diff, 3000 cases"
out=$("$PELLAR_BUILD/pellar-diff" -wrapper "node wrapper.mjs" -n 3000)
echo "$out"
grep -q 'disagreed 0, skipped 0 ' <<<"$out" || { echo "ci.sh: pellar-diff skipped or disagreed" >&2; exit 1; }
