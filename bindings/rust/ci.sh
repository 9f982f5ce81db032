#!/usr/bin/env bash
# What CI runs for the Rust binding: format and lint checks, the tests (the whole corpus, read from
# $PELLAR_VECTORS when it is set, else written by $PELLAR_BUILD/pellar), and pellar-diff against the binding's wrapper for five seconds.
#   QOR_PREFIX    an install of qor (include/, and lib/ or lib/<multiarch>/ with pkgconfig/qor.pc)
#   PELLAR_BUILD  a build directory holding pellar and pellar-diff
#   PELLAR_VECTORS  optional: the absolute path of an unpacked release of the vectors; pellar is
#                 then not run
# Builds offline with Debian's cargo and rustc; Cargo's home and the target directory live in
# build/bindings-rust of the repository.
set -euo pipefail
cd "$(dirname "$0")"
: "${QOR_PREFIX:?set QOR_PREFIX to an install of qor}"
: "${PELLAR_BUILD:?set PELLAR_BUILD to a build directory holding pellar and pellar-diff}"

# Debian's toolchain, ahead of any other in PATH.
export PATH=/usr/bin:$PATH
unset RUSTUP_TOOLCHAIN
for tool in cargo rustc cargo-clippy rustfmt pkg-config; do
  command -v "$tool" >/dev/null ||
    { echo "ci.sh: $tool is missing: install Debian's cargo rustc rust-clippy rustfmt pkg-config" >&2; exit 1; }
done
# A prefix of /usr at configure time puts the libraries in lib/<multiarch>.
for pc in "$QOR_PREFIX"/lib/pkgconfig "$QOR_PREFIX"/lib/*/pkgconfig; do
  PKG_CONFIG_PATH=$pc${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
done
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir qor)
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
build=$(cd ../.. && pwd)/build/bindings-rust
export CARGO_HOME=$build/cargo-home CARGO_TARGET_DIR=$build/target CARGO_NET_OFFLINE=true
if [[ -n ${PELLAR_VECTORS:-} ]]; then
  unset PELLAR
else
  export PELLAR=$PELLAR_BUILD/pellar
fi

cargo --version
cargo fmt --check
cargo clippy --all-targets -- -D warnings
cargo test
# Every case must agree and none be skipped (pellar-diff exits 0 with skipped operations).
status=0
report=$("$PELLAR_BUILD/pellar-diff" -wrapper "$CARGO_TARGET_DIR/debug/pellar-wrapper" -time 5s) ||
  status=$?
printf '%s\n' "$report"
[[ $status == 0 && $(tail -n 1 <<<"$report") == *", disagreed 0, skipped 0 "* ]] ||
  { echo "ci.sh: pellar-diff found disagreements or skipped operations" >&2; exit 1; }
