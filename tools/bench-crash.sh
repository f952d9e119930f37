#!/usr/bin/env bash
# Crash reporting benchmark (not part of CTest): builds its program in the
# given build tree (default build/x86_64) and runs it under Wine, in the
# namespace where the client's crash host leads to the benchmark's server.
#
#   tools/bench-crash.sh [BUILD_DIR] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/x86_64
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build=$1; shift; fi
[ -f "$build/CMakeCache.txt" ] || cmake --preset x86_64 -B "$build" >/dev/null
cmake --build "$build" -j2 --target bench_crash >/dev/null
build=$(realpath "$build")
status=0
(cd "$build" && "$root/tests/crash/with-crash-host" "$root/cmake/wine-run" \
  --prefix "$build/wine/prefix" -- "$build/bin/bench_crash.exe" "$@") || status=$?
cmake/wine-run --prefix "$build/wine/prefix" --stop
exit $status
