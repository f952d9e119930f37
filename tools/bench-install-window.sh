#!/usr/bin/env bash
# The interactive installer's benchmark (not part of CTest): the banner step
# in the real window and the interactive installation against the silent one
# (README "Benchmarks"). Builds what it needs in the given build tree
# (default build/x86_64) and runs tools/bench-install-window.py in a Wine
# prefix and display of its own.
#
#   tools/bench-install-window.sh [BUILD_DIR] [--runs N] [--banner-seconds S] [--banner-runs N] [--banner-only]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/x86_64
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then build=$1; shift; fi
[ -f "$build/CMakeCache.txt" ] || cmake --preset x86_64 >/dev/null
cmake --build "$build" --target Korvacinstall Korvacinstall_probe Korvacinstall_still >/dev/null
exec python3 tools/bench-install-window.py --build "$build" "$@"
