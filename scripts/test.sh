#!/bin/sh
# Runs the whole test suite: the native tests and test hosts, then the Windows modules and tests under
# wine. Builds first (scripts/build.sh), so it works on a fresh checkout.
set -eu
cd "$(dirname "$0")/.."

scripts/build.sh

JOBS="$(nproc)"

echo "== native tests"
ctest --test-dir build --output-on-failure -j "$JOBS"

echo "== Windows tests under wine"
ctest --test-dir build-win --output-on-failure -j "$JOBS"
# a lingering wineserver would keep the prefix busy
WINEPREFIX="$PWD/build-win/wineprefix" wineserver -k 2>/dev/null || true
