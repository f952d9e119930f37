# Sourced by the main job's parts: the prefix and output folder they share,
# and the user's hands on the display Wine draws on.
#
#   . tools/main-job-common.sh [PREFIX] [OUTPUT-FOLDER]
prefix=$(realpath -m "${1:-build/x86_64/main-job/prefix}")
out=$(realpath -m "${2:-build/x86_64/main-job}")
state=$(dirname "$prefix")
mkdir -p "$out"
wine_run=(cmake/wine-run --prefix "$prefix" --)

# Asks every client of this prefix to close, as a user would (taskkill
# without /F sends WM_CLOSE), until none is left. The installer starts the
# client with the command line "ignore-update" alone, so the Linux process
# list does not name it; taskkill finds it by its image and answers 128 when
# there is none.
close_clients() {
  local status
  for _ in $(seq 30); do
    status=0
    "${wine_run[@]}" taskkill /IM Korvac.exe >/dev/null 2>&1 || status=$?
    [ "$status" = 128 ] && return 0
    sleep 1
  done
  return 1
}

# The display of the prefix's private X server when there is no display of
# our own (wine-run writes it once the server is up).
use_prefix_display() {
  if [ -z "${DISPLAY:-}" ]; then
    for _ in $(seq 300); do [ -s "$state/display" ] && break; sleep 0.2; done
    export DISPLAY=$(cat "$state/display")
  fi
}

# Waits for the top-level window titled exactly $1 and sets `window` to its
# X id; false when it did not show within a minute.
wait_for_window() {
  window=
  for _ in $(seq 300); do
    window=$(xdotool search --name "^$1\$" 2>/dev/null | tail -n1 || true)
    [ -n "$window" ] && return 0
    sleep 0.2
  done
  return 1
}

shot() { import -window "$window" "$out/$1.png" && echo "  screenshot $out/$1.png"; }
# A click at (x, y) of the window, where the skin puts the control. The
# pointer rests before it clicks, as a hand does.
click() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.6; }
