#!/usr/bin/env bash
# Uninstallation benchmark (not part of CTest): builds the helper in the given
# build tree (default build/x86_64) and runs tools/bench-uninstall.py.
#
#   tools/bench-uninstall.sh [BUILD_DIR] [--runs N] [--profile-files N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/x86_64}
shift || true
[ -f "$build/CMakeCache.txt" ] || cmake --preset x86_64 -B "$build" >/dev/null
cmake --build "$build" --target bench_uninstall
status=0
python3 tools/bench-uninstall.py --build "$build" "$@" || status=$?
cmake/wine-run --prefix "$build/wine/prefix" --stop
exit $status
