#!/usr/bin/env bash
# Pixel benchmark (not part of CTest): builds its program in the given build
# tree (default build/x86_64) and runs tools/bench-pixels.py.
#
#   tools/bench-pixels.sh [BUILD_DIR] [--runs N] [--changes N] [--fps-seconds S]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/x86_64
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build=$1; shift; fi
[ -f "$build/CMakeCache.txt" ] || cmake --preset x86_64 -B "$build" >/dev/null
cmake --build "$build" -j2 --target bench_pixels >/dev/null
status=0
python3 tools/bench-pixels.py --build "$build" "$@" || status=$?
cmake/wine-run --prefix "$build/wine/prefix" --stop
exit $status
