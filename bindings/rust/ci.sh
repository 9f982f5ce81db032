#!/usr/bin/env bash
# What CI runs for the Rust binding: format and lint checks, the tests (the whole corpus, read from
# $PELLAR_VECTORS, a folder laid out as the release archive, or else written by $PELLAR), and
# pellar-diff against the binding's wrapper for five seconds. scripts/binding rust runs it with
# build/prefix/env.sh in force, which puts qor on PKG_CONFIG_PATH and LD_LIBRARY_PATH, and pellar
# and pellar-diff on PATH.
# Builds offline with Debian's cargo and rustc; Cargo's home and the target directory live in
# build/bindings-rust of the repository.
set -euo pipefail
cd "$(dirname "$0")"
: "${PELLAR:?run scripts/binding rust, which sets PELLAR to the pellar program}"

# Debian's toolchain, ahead of any other in PATH (pellar-diff found first: /usr/bin may hold another).
pellar_diff=$(command -v pellar-diff) || { echo "ci.sh: run scripts/binding rust: no pellar-diff in PATH" >&2; exit 1; }
export PATH=/usr/bin:$PATH
unset RUSTUP_TOOLCHAIN
for tool in cargo rustc cargo-clippy rustfmt pkg-config; do
  command -v "$tool" >/dev/null ||
    { echo "ci.sh: $tool is missing: install Debian's cargo rustc rust-clippy rustfmt pkg-config" >&2; exit 1; }
done
build=$(cd ../.. && pwd)/build/bindings-rust
export CARGO_HOME=$build/cargo-home CARGO_TARGET_DIR=$build/target CARGO_NET_OFFLINE=true

cargo --version
cargo fmt --check
cargo clippy --all-targets -- -D warnings
cargo test
# Every case must agree and none be skipped (pellar-diff exits 0 with skipped operations).
status=0
report=$("$pellar_diff" -wrapper "$CARGO_TARGET_DIR/debug/pellar-wrapper" -time 5s) ||
  status=$?
printf '%s\n' "$report"
[[ $status == 0 && $(tail -n 1 <<<"$report") == *", disagreed 0, skipped 0 "* ]] ||
  { echo "ci.sh: pellar-diff found disagreements or skipped operations" >&2; exit 1; }
