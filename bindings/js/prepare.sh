#!/bin/sh
# What the tests need, made when missing or out of date (npm test runs this first): the
# WebAssembly build (cmake's wasm preset) copied beside qor.js as qor.wasm, and, unless PELLAR or
# PELLAR_VECTORS says where the vectors come from, the pellar program (the default preset) that
# writes them. QOR_WASM names a qor.wasm to use instead of building one.
set -eu
cd "$(dirname "$0")/../.."
if [ -n "${QOR_WASM:-}" ]; then
  cp "$QOR_WASM" bindings/js/qor.wasm
else
  [ -f build/wasm/CMakeCache.txt ] || cmake --preset wasm >/dev/null
  cmake --build --preset wasm
  cp build/wasm/qor.wasm bindings/js/qor.wasm
fi
if [ -z "${PELLAR:-}" ] && [ -z "${PELLAR_VECTORS:-}" ]; then
  [ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
  cmake --build --preset default --target pellar
fi
