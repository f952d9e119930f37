#!/usr/bin/env bash
# Sets up the machine, builds the 64-bit tree and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset x86_64 >/dev/null
cmake --build --preset x86_64
status=0
ctest --preset x86_64 "$@" || status=$?
# The persistent wineserver and the private Xvfb end with the run.
cmake/wine-run --prefix build/x86_64/wine/prefix --stop
exit $status
