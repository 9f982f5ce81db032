#!/usr/bin/env bash
# What CI runs for the Python binding. Needs QOR_PREFIX (an install of qor: lib/, include/,
# lib/pkgconfig/qor.pc) and PELLAR_BUILD (a build folder holding pellar and pellar-diff); PYTHON
# picks the interpreter (default python3). Debian packages: python3, python3-venv,
# python3-setuptools, python3-mypy, pkg-config.
#
#   1. install the package from the tree with pip into a fresh virtual environment;
#   2. type-check everything with mypy --strict;
#   3. run the tests against the installed package (they read the corpus pellar writes);
#   4. run pellar-diff against the wrapper, from the source tree, for 5 seconds.
set -euo pipefail
cd "$(dirname "$0")"
: "${QOR_PREFIX:?set QOR_PREFIX to an install of qor}" "${PELLAR_BUILD:?set PELLAR_BUILD}"
PYTHON=${PYTHON:-python3}
export PKG_CONFIG_PATH=$QOR_PREFIX/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
export LD_LIBRARY_PATH=$QOR_PREFIX/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export PELLAR=$PELLAR_BUILD/pellar
unset QOR_LIBRARY

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "python: pip install into a virtual environment ($("$PYTHON" --version))"
"$PYTHON" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index .
rm -rf build qor.egg-info

echo "python: mypy --strict"
command -v mypy >/dev/null || { echo "ci.sh: mypy not found (Debian: python3-mypy)" >&2; exit 1; }
mypy --strict --cache-dir "$work/mypy" qor wrapper.py bench.py tests

echo "python: tests, against the installed package"
cp -r tests wrapper.py "$work/"
(cd "$work" && "$work/venv/bin/python" -c 'import qor, sys; sys.exit("site-packages" not in qor.__file__)' &&
  "$work/venv/bin/python" -m unittest discover -s tests -t . 2>&1)

echo "python: pellar-diff, 5 seconds"
"$PELLAR_BUILD/pellar-diff" -wrapper "$PYTHON wrapper.py" -time 5s
