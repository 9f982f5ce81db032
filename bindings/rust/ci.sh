#!/usr/bin/env bash
# What CI runs for the Rust binding: format and lint checks, the tests (the whole corpus, written
# by $PELLAR_BUILD/pellar), and pellar-diff against the binding's wrapper for five seconds.
#   QOR_PREFIX    an install of qor (lib/, include/, lib/pkgconfig/qor.pc)
#   PELLAR_BUILD  a build directory holding pellar and pellar-diff
# Builds offline with Debian's cargo and rustc; Cargo's home and the target directory live in
# build/bindings-rust of the repository.
set -euo pipefail
cd "$(dirname "$0")"
: "${QOR_PREFIX:?set QOR_PREFIX to an install of qor}"
: "${PELLAR_BUILD:?set PELLAR_BUILD to a build directory holding pellar and pellar-diff}"

# Debian's toolchain, ahead of any other in PATH.
export PATH=/usr/bin:$PATH
unset RUSTUP_TOOLCHAIN
export PKG_CONFIG_PATH=$QOR_PREFIX/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
export LD_LIBRARY_PATH=$(pkg-config --variable=libdir qor)${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
build=$(cd ../.. && pwd)/build/bindings-rust
export CARGO_HOME=$build/cargo-home CARGO_TARGET_DIR=$build/target CARGO_NET_OFFLINE=true
export PELLAR=$PELLAR_BUILD/pellar

cargo --version
cargo fmt --check
cargo clippy --all-targets -- -D warnings
cargo test
# Every case must agree and none be skipped (pellar-diff exits 0 with skipped operations).
summary=$("$PELLAR_BUILD/pellar-diff" -wrapper "$CARGO_TARGET_DIR/debug/pellar-wrapper" -time 5s |
  tee /dev/stderr | tail -n 1)
[[ $summary == *", disagreed 0, skipped 0 "* ]] || { echo "ci.sh: $summary" >&2; exit 1; }
