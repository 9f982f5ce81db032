#!/bin/sh
# What CI runs for the Go binding: build, gofmt and go vet, the tests (they read the vector files
# from $PELLAR_VECTORS when it is set, else write them with $PELLAR_BUILD/pellar) plainly and under the race detector, each benchmark once, and
# pellar-diff against the binding's wrapper for five seconds, which must agree on every case and
# skip none. Exits non-zero on any failure.
#
#   QOR_PREFIX    an install of qor with its shared libraries: include/, lib/, and qor.pc
#   PELLAR_BUILD  a build directory holding pellar and pellar-diff
#   PELLAR_VECTORS  optional: the absolute path of an unpacked release of the vectors; pellar is
#                 then not run
#
# The Go caches live in a directory under $PELLAR_BUILD, removed at the end, nothing under $HOME;
# no module is fetched.
set -eu
: "${QOR_PREFIX:?set QOR_PREFIX to an install of qor}"
: "${PELLAR_BUILD:?set PELLAR_BUILD to the build directory holding pellar and pellar-diff}"
QOR_PREFIX=$(cd "$QOR_PREFIX" && pwd)
PELLAR_BUILD=$(cd "$PELLAR_BUILD" && pwd)
cd "$(dirname "$0")"

# A fresh Go cache each run: the go command does not see a change of the installed library (its
# pkg-config flags and headers are not part of its cache keys), so a kept cache could link against
# another install.
state=$(mktemp -d "$PELLAR_BUILD/go-binding.XXXXXX")
trap 'rm -rf "$state"' EXIT
export GOCACHE="$state/cache" GOPATH="$state/path" GOPROXY=off GOFLAGS=-buildvcs=false
# qor.pc is in lib/pkgconfig, or lib/<multiarch>/pkgconfig for an install configured for /usr.
pc=$(find "$QOR_PREFIX" -path '*/pkgconfig/qor.pc' | head -n 1)
if [ -z "$pc" ]; then
  echo "no pkgconfig/qor.pc under $QOR_PREFIX" >&2
  exit 1
fi
export PKG_CONFIG_PATH="$(dirname "$pc")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
libdir=$(pkg-config --variable=libdir qor)
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
if [ -n "${PELLAR_VECTORS:-}" ]; then
  unset PELLAR
else
  export PELLAR="$PELLAR_BUILD/pellar"
fi

go build ./...
unformatted=$(gofmt -l .)
if [ -n "$unformatted" ]; then
  echo "gofmt would change: $unformatted" >&2
  exit 1
fi
go vet ./...
go test -count=1 ./...
go test -count=1 -race ./...
go test -count=1 -run '^$' -bench . -benchtime 1x ./...

go build -o "$state/qor-wrapper" ./cmd/qor-wrapper
report="$state/pellar-diff.txt"
status=0
"$PELLAR_BUILD/pellar-diff" -wrapper "$state/qor-wrapper" -time 5s >"$report" || status=$?
cat "$report"
[ "$status" -eq 0 ] || exit "$status"
if ! tail -n 1 "$report" | grep -q ', skipped 0 ('; then
  echo "pellar-diff: the Go wrapper left operations unanswered" >&2
  exit 1
fi
