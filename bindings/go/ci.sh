#!/bin/sh
# What CI runs for the Go binding: build, gofmt and go vet, the tests (they read the vectors from
# $PELLAR_VECTORS, a folder laid out as the release archive, or else write them with $PELLAR)
# plainly and under the race detector, each benchmark once, and pellar-diff against the binding's
# wrapper for five seconds, which must agree on every case and skip none. Exits non-zero on any
# failure. scripts/binding go runs it with build/prefix/env.sh in force, which puts qor on
# PKG_CONFIG_PATH and LD_LIBRARY_PATH, and pellar and pellar-diff on PATH.
#
# The Go caches live in a directory under the repository's build/, removed at the end, nothing
# under $HOME; no module is fetched.
set -eu
: "${PELLAR:?run scripts/binding go, which sets PELLAR to the pellar program}"
cd "$(dirname "$0")"

# A fresh Go cache each run: the go command does not see a change of the installed library (its
# headers and libraries are not part of its cache keys), so a kept cache could link against
# another install.
mkdir -p ../../build
state=$(mktemp -d "$(cd ../../build && pwd)/go-binding.XXXXXX")
trap 'rm -rf "$state"' EXIT
export GOCACHE="$state/cache" GOPATH="$state/path" GOPROXY=off GOFLAGS=-buildvcs=false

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
pellar-diff -wrapper "$state/qor-wrapper" -time 5s >"$report" || status=$?
cat "$report"
[ "$status" -eq 0 ] || exit "$status"
if ! tail -n 1 "$report" | grep -q ', skipped 0 ('; then
  echo "pellar-diff: the Go wrapper left operations unanswered" >&2
  exit 1
fi
