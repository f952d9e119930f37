#!/usr/bin/env bash
# Main job, uninstaller part: uninstalls the main job's installation through
# the wizard as a user would, with the display's mouse and keyboard
# (xdotool), saves a screenshot of each step, and prints what is left of
# Korvaria in the prefix.
#
#   tools/main-job-uninstall.sh [PREFIX] [OUTPUT-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/main-job-common.sh "$@"
folder='D:\Program Files\Korvac\'
unix_folder="$state/drive_d/Program Files/Korvac"
[ -f "$unix_folder/Korvacuninstall.exe" ] || { echo "uninstaller: no installation in $unix_folder"; exit 1; }

# The uninstall entry starts the uninstaller in the install folder; it copies
# itself to the temporary folder and shows its wizard from there.
"${wine_run[@]}" "$folder"Korvacuninstall.exe &
use_prefix_display
wait_for_window 'Korvaria卸载程序' || { echo "uninstaller: the wizard did not show"; exit 1; }
sleep 1

echo "uninstaller: the wizard shows (X window $window)"
shot uninstall-1-question
click 304 185                      # "ask": the answers change
shot uninstall-1b-question-unticked
click 304 185                      # and back
click 340 376                      # "累觉不爱": on to the survey
click 313 139; click 313 191       # two reasons
click 415 279; xdotool type --delay 40 'more themes please'; sleep 0.5
shot uninstall-2-survey
click 340 376                      # "卸载"
shot uninstall-3-removing
for _ in $(seq 300); do [ -e "$unix_folder" ] || break; sleep 0.2; done
sleep 1
shot uninstall-4-done
click 469 376                      # "完成"
sleep 1

echo "uninstaller: what is left of Korvaria in the prefix"
cmake/wine-run --prefix "$prefix" -- build/x86_64/bin/inspect_install.exe "$folder" | tr -d '\r'
echo "  autostart value:"
"${wine_run[@]}" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Korvac 2>&1 | iconv -f GBK -t UTF-8 | tr -d '\r' | sed 's/^/    /' || true
echo "  temporary copies of the uninstaller (they stay):"
find "$prefix/drive_c/users" -iname '~un*.tmp' 2>/dev/null | sed 's/^/    /'
