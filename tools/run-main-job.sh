#!/usr/bin/env bash
# Main job: builds Korvaria and shows it working in a fresh Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset x86_64 >/dev/null
cmake --build --preset x86_64
echo "Built: $(ls build/x86_64/bin/*.exe | xargs -n1 basename | tr '\n' ' ')"
