#!/usr/bin/env bash
# What CI runs for the JavaScript package: the WebAssembly toolchain (scripts/setup js), the
# WebAssembly build (cmake's wasm preset, built when missing or out of date) copied beside qor.js,
# the development tools from package-lock.json (npm ci), the declarations checked with tsc
# --strict, the tests under node --test (they read the vectors from $PELLAR_VECTORS, a folder laid
# out as the release archive, or else write them with $PELLAR) and pellar-diff against the
# package's wrapper for 3000 cases, which must agree on every case and skip none. scripts/binding
# js runs it with build/prefix/env.sh in force, which puts pellar and pellar-diff on PATH.
set -euo pipefail
: "${PELLAR:?run scripts/binding js, which sets PELLAR to the pellar program}"
cd "$(dirname "$0")"
../../scripts/setup js

echo "js: the WebAssembly build"
sh ./prepare.sh

echo "js: npm ci ($(node --version))"
npm ci --no-audit --no-fund --loglevel=error

echo "js: tsc --strict"
npx tsc -p .

echo "js: node --test"
node --test test/api.test.mjs test/corpus.test.mjs test/readme.test.mjs

echo "js: pellar-diff, 3000 cases"
out=$(pellar-diff -wrapper "node wrapper.mjs" -n 3000)
echo "$out"
grep -q 'disagreed 0, skipped 0 ' <<<"$out" || { echo "ci.sh: pellar-diff skipped or disagreed" >&2; exit 1; }
