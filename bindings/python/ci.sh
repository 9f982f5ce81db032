#!/usr/bin/env bash
# What CI runs for the Python binding. scripts/binding python runs it with build/prefix/env.sh in
# force, which puts qor on PKG_CONFIG_PATH and LD_LIBRARY_PATH, and pellar and pellar-diff on
# PATH. Debian packages: python3, python3-venv, python3-pip, python3-mypy, pkg-config.
#
#   1. install the package with pip, offline, into a fresh virtual environment of Debian's
#      /usr/bin/python3 and of the first python3 in PATH when that is another: the in-tree
#      backend needs no setuptools or wheel, and nothing is written into this folder;
#   2. type-check everything with mypy --strict;
#   3. run the tests against the package installed for Debian's Python (they read the vectors from
#      $PELLAR_VECTORS, a folder laid out as the release archive, or else from $PELLAR);
#   4. run pellar-diff against the wrapper, from the source tree, for 5 seconds, on the first
#      python3 in PATH: every case agrees, none is skipped.
set -euo pipefail
cd "$(dirname "$0")"
: "${PELLAR:?run scripts/binding python, which sets PELLAR to the pellar program}"
unset QOR_LIBRARY

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pythons=(/usr/bin/python3)
first=$(command -v python3)
[[ $(realpath "$first") == $(realpath /usr/bin/python3) ]] || pythons+=("$first")
for i in "${!pythons[@]}"; do
  echo "python: pip install into a virtual environment (${pythons[$i]}, $("${pythons[$i]}" --version))"
  "${pythons[$i]}" -m venv "$work/venv$i"
  "$work/venv$i/bin/python" -m pip install --quiet --no-index .
  (cd "$work" && "$work/venv$i/bin/python" -c 'import qor, sys; sys.exit("site-packages" not in qor.__file__)')
done
untracked=$(git status --porcelain --untracked-files=all -- .)
[[ -z $untracked ]] || { echo "ci.sh: installing left files in the source folder: $untracked" >&2; exit 1; }

echo "python: mypy --strict"
/usr/bin/python3 -c "import mypy" 2>/dev/null || { echo "ci.sh: no mypy (Debian: python3-mypy)" >&2; exit 1; }
/usr/bin/python3 -m mypy --strict --cache-dir "$work/mypy" qor wrapper.py bench.py tests backend

echo "python: tests, against the installed package"
cp -r tests wrapper.py README.md "$work/"
(cd "$work" && "$work/venv0/bin/python" -m unittest discover -s tests -t . 2>&1)

echo "python: pellar-diff, 5 seconds, from the source tree ($(python3 --version))"
# Every case must agree and none be skipped (pellar-diff exits 0 with skipped operations).
report=$(pellar-diff -wrapper "python3 wrapper.py" -time 5s)
printf '%s\n' "$report"
[[ $(tail -n 1 <<<"$report") == *", disagreed 0, skipped 0 "* ]] ||
  { echo "ci.sh: pellar-diff skipped operations of the wrapper" >&2; exit 1; }
