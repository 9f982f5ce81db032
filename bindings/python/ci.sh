#!/usr/bin/env bash
# What CI runs for the Python binding. Needs QOR_PREFIX (an install of qor: include/ and a
# library folder, lib/ or lib/<multiarch>/, holding pkgconfig/qor.pc) and PELLAR_BUILD (a build
# folder holding pellar and pellar-diff); PELLAR_VECTORS, when set, is the absolute path of an
# unpacked release of the vectors, which the tests read instead of running pellar. Debian
# packages: python3, python3-venv, python3-setuptools, python3-wheel, python3-mypy, pkg-config.
#
# PYTHON (default Debian's /usr/bin/python3, whose setuptools and wheel build the package)
# installs and tests the package; the wrapper runs on the first python3 in PATH, so a machine
# with another Python first proves both.
#
#   1. install the package from the tree with pip into a fresh virtual environment;
#   2. type-check everything with mypy --strict;
#   3. run the tests against the installed package (they read the corpus pellar writes, or
#      $PELLAR_VECTORS);
#   4. run pellar-diff against the wrapper, from the source tree, for 5 seconds.
set -euo pipefail
cd "$(dirname "$0")"
: "${QOR_PREFIX:?set QOR_PREFIX to an install of qor}" "${PELLAR_BUILD:?set PELLAR_BUILD}"
PYTHON=${PYTHON:-/usr/bin/python3}
pc=
for f in "$QOR_PREFIX"/lib/pkgconfig/qor.pc "$QOR_PREFIX"/lib/*/pkgconfig/qor.pc; do
  if [[ -f $f ]]; then pc=$f && break; fi
done
[[ -n $pc ]] || { echo "ci.sh: no qor.pc under $QOR_PREFIX/lib" >&2; exit 1; }
libdir=$(dirname "$(dirname "$pc")")
export PKG_CONFIG_PATH=$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
if [[ -n ${PELLAR_VECTORS:-} ]]; then
  unset PELLAR
else
  export PELLAR=$PELLAR_BUILD/pellar
fi
unset QOR_LIBRARY

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "python: pip install into a virtual environment ($("$PYTHON" --version))"
"$PYTHON" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index .
rm -rf build qor.egg-info

echo "python: mypy --strict"
"$PYTHON" -c "import mypy" 2>/dev/null || { echo "ci.sh: no mypy (Debian: python3-mypy)" >&2; exit 1; }
"$PYTHON" -m mypy --strict --cache-dir "$work/mypy" qor wrapper.py bench.py tests

echo "python: tests, against the installed package"
cp -r tests wrapper.py "$work/"
(cd "$work" && "$work/venv/bin/python" -c 'import qor, sys; sys.exit("site-packages" not in qor.__file__)' &&
  "$work/venv/bin/python" -m unittest discover -s tests -t . 2>&1)

echo "python: pellar-diff, 5 seconds, from the source tree ($(python3 --version))"
"$PELLAR_BUILD/pellar-diff" -wrapper "python3 wrapper.py" -time 5s
