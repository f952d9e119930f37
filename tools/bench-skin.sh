#!/usr/bin/env bash
# The skin toolkit's painting benchmark: builds bench_skin.exe in the 64-bit
# tree and runs it under Wine (README "Benchmarks").
#
#   tools/bench-skin.sh [BUILD_DIR] [--repaints N] [--steps N] [--banner-only]
#
# BENCH_SKIN_DETAIL=1 also prints each control's painting time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/x86_64
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build=$1; shift; fi
[ -f "$build/CMakeCache.txt" ] || cmake --preset x86_64 >/dev/null
cmake --build "$build" --target bench_skin >/dev/null
work="$build/bench-skin"
mkdir -p "$work"
cd "$work"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
exec "$OLDPWD/cmake/wine-run" --prefix "$OLDPWD/$build/wine/prefix" -- "$OLDPWD/$build/bin/bench_skin.exe" "$@"
