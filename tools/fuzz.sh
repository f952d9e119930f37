#!/usr/bin/env bash
# Builds the native fuzz targets (fuzz/) with clang and runs one of them.
#
#   tools/fuzz.sh NAME [SECONDS] [LIBFUZZER OPTIONS...]
#
# Runs NAME_fuzz for SECONDS (600 by default) at low priority, on its corpus
# in build/fuzz/corpus/NAME, starting from fuzz/regressions/NAME. Inputs that
# crash it land in build/fuzz/findings/NAME/; keep each as a regression case
# under fuzz/regressions/NAME/, which the unit tests replay.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: tools/fuzz.sh NAME [SECONDS] [LIBFUZZER OPTIONS...]}
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))

CC=clang CXX=clang++ cmake -S fuzz -B build/fuzz -G Ninja >/dev/null
cmake --build build/fuzz --target "${name}_fuzz"

corpus=build/fuzz/corpus/$name
findings=build/fuzz/findings/$name
mkdir -p "$corpus" "$findings"
inputs=("$corpus")
if [ -d "fuzz/regressions/$name" ]; then inputs+=("fuzz/regressions/$name"); fi
if [ -d "fuzz/seeds/$name" ]; then inputs+=("fuzz/seeds/$name"); fi
exec nice -n 10 "build/fuzz/${name}_fuzz" -max_total_time="$seconds" \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@" "${inputs[@]}"
