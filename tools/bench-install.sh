#!/usr/bin/env bash
# Extraction benchmark of the installer (not part of CTest): builds the helper
# in the given build tree (default build/x86_64) and runs tools/bench-install.py.
#
#   tools/bench-install.sh [BUILD_DIR] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/x86_64}
shift || true
[ -f "$build/CMakeCache.txt" ] || cmake --preset x86_64 -B "$build" >/dev/null
cmake --build "$build" --target bench_extract
status=0
python3 tools/bench-install.py --build "$build" "$@" || status=$?
cmake/wine-run --prefix "$build/wine/prefix" --stop
exit $status
