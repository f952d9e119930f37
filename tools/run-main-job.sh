#!/usr/bin/env bash
# Main job: builds Korvaria and shows it working in a fresh Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset x86_64 >/dev/null
cmake --build --preset x86_64
echo "Built: $(ls build/x86_64/bin/*.exe | xargs -n1 basename | tr '\n' ' ')"

# ---- installer: silent installation into a fresh Wine prefix ---------------
# The installer runs as another program would start it: "silence" on the
# command line and no INSTALLPATH, so it picks the default root on the
# prefix's second fixed drive D:. A small inspection program then shows where
# everything went. The client part below uses this installation.
job=build/x86_64/main-job
prefix=$job/prefix
cmake/wine-run --prefix "$prefix" --stop
rm -f "$prefix/.korvac-ready"   # wine-run makes the prefix anew
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="  # no menu entries on the host
echo "Installing silently into a fresh prefix ($prefix)..."
status=0
env -u INSTALLPATH -u CALLPROCESSID cmake/wine-run --prefix "$prefix" -- \
  build/x86_64/bin/Korvacinstall.exe silence || status=$?
echo "Korvacinstall.exe silence: exit code $status"
sleep 2   # the installer starts the client and returns at once
cmake/wine-run --prefix "$prefix" -- build/x86_64/bin/inspect_install.exe 'D:\Program Files\Korvac\' | tr -d '\r'
echo "(D: of that prefix is $(realpath "$job/drive_d"))"
# ---- end of the installer part -----------------------------------------------

# ---- client: the installed client on the demo front end ---------------------
# Starts the installed Korvac.exe in the main job's prefix on demo/ (served on
# a loopback port), prints what the page saw of the bridge, saves a screenshot
# under build/x86_64/main-job/ when there is no display, and closes the client.
tools/main-job-client.sh build/x86_64/main-job/prefix build/x86_64/main-job
# ---- end of the client part --------------------------------------------------

# ---- uninstaller: the wizard removes the installation ------------------------
# Uninstalls the main job's installation through the wizard with the
# display's mouse and keyboard, saves a screenshot of each step under
# build/x86_64/main-job/ and prints what is left of Korvaria in the prefix.
tools/main-job-uninstall.sh build/x86_64/main-job/prefix build/x86_64/main-job
# ---- end of the uninstaller part ---------------------------------------------

# ---- installer window: an interactive installation ---------------------------
# Starts the installer as a user does and drives its window with the display's
# mouse and keyboard into another folder (D:\Korvaria Interactive\Korvac\):
# custom folder, install, finish (which starts the installed client, closed
# again). Saves each step as build/x86_64/main-job/install-window-*.png and
# shows what the installation left.
tools/main-job-install-window.sh build/x86_64/main-job/prefix build/x86_64/main-job
# ---- end of the installer window part ----------------------------------------
