#!/usr/bin/env bash
# Main job: builds Korvaria and shows it working in a fresh Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset x86_64 >/dev/null
cmake --build --preset x86_64
echo "Built: $(ls build/x86_64/bin/*.exe | xargs -n1 basename | tr '\n' ' ')"

# ---- client: the installed client on the demo front end ---------------------
# Starts the installed Korvac.exe in the main job's prefix on demo/ (served on
# a loopback port), prints what the page saw of the bridge, saves a screenshot
# under build/x86_64/main-job/ when there is no display, and closes the client.
tools/main-job-client.sh build/x86_64/main-job/prefix build/x86_64/main-job
# ---- end of the client part --------------------------------------------------
