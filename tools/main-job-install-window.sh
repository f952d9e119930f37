#!/usr/bin/env bash
# Main job, interactive installer part: starts Korvacinstall.exe as a user
# does (no arguments), drives its window with the display's mouse and
# keyboard (xdotool) into another folder of the prefix, saves a screenshot of
# each step, clicks "完成" (which starts the installed client with
# "ignore-update"), closes that client and shows where everything went.
#
#   tools/main-job-install-window.sh [PREFIX] [OUTPUT-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/main-job-common.sh "$@"
folder='D:\Korvaria Interactive\Korvac\'
unix_folder="$state/drive_d/Korvaria Interactive/Korvac"
rm -rf "$state/drive_d/Korvaria Interactive"
rm -f "$prefix"/drive_c/users/*/Desktop/Korvaria.lnk

env -u INSTALLPATH -u CALLPROCESSID "${wine_run[@]}" build/x86_64/bin/Korvacinstall.exe \
  >"$out/install-window.log" 2>&1 &
installer_pid=$!
use_prefix_display
wait_for_window 'Korvaria安装程序' || { echo "installer window: it did not show"; exit 1; }
sleep 1

echo "installer window: shows (X window $window), default folder and disk space"
shot install-window-1-choose
click 329 379                      # "自定义安装": the folder panel
click 458 166                      # behind the folder's text
xdotool key --delay 2 --repeat 100 --repeat-delay 2 BackSpace
xdotool type --delay 20 "$folder"
click 60 134                       # off the box (its tooltip covers the reset button)
shot install-window-2-custom-folder
click 457 379                      # "开始安装"
# While it copies: a few pictures, the last one taken once it is done.
for i in 1 2 3; do
  import -window "$window" "$out/install-window-3-copying-$i.png" 2>/dev/null || true
  sleep 0.2
done
echo "  screenshots $out/install-window-3-copying-{1,2,3}.png"
for _ in $(seq 300); do
  if [ -f "$unix_folder/Korvac.exe" ] && ls "$prefix"/drive_c/users/*/Desktop/Korvaria.lnk >/dev/null 2>&1; then break; fi
  sleep 0.2
done
sleep 1
shot install-window-4-finished
close_clients || true              # the silent installation's client, if still there
click 457 379                      # "完成": the installed client starts
for _ in $(seq 50); do kill -0 "$installer_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$installer_pid" 2>/dev/null; then
  echo "installer window: still open after 完成"
else
  echo "installer window: ended after 完成"
fi
sleep 8                            # the client's window and its first page
import -window root "$out/install-window-5-client.png" && echo "  screenshot $out/install-window-5-client.png"
echo "installer window: its log on the client:"
sed -n 's/^.*  \(client .* started with .*\)$/  \1/p' "$prefix/drive_c/users/"*/Temp/Korvacinstall.log 2>/dev/null | tr -d '\r' | iconv -f GBK -t UTF-8 || true
close_clients || echo "installer window: the client did not close"

echo "installer window: what the interactive installation left in the prefix"
"${wine_run[@]}" build/x86_64/bin/inspect_install.exe "$folder" | tr -d '\r'
