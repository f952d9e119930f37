#!/usr/bin/env bash
# Main job, client part: starts the installed client in the main job's Wine
# prefix on the demo front end (demo/, served on a loopback port and reached
# through the runtime's switch forwarding of --host-resolver-rules), prints
# what the page saw of the native bridge, saves a screenshot when there is no
# display, and closes the client again.
#
#   tools/main-job-client.sh [PREFIX] [OUTPUT-FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
had_display=${DISPLAY:-}
. tools/main-job-common.sh "$@"

# The client the silent installation put into the prefix; the build's own when
# there is none (so the demo still shows).
client=$(find "$prefix/drive_c" "$state/drive_d" -name Korvac.exe -not -path '*/browserCache/*' 2>/dev/null | head -n1 || true)
if [ -z "$client" ]; then
  client=$(realpath build/x86_64/bin/Korvac.exe)
  echo "client: no installed Korvac.exe in $prefix; using the build's $client"
else
  echo "client: installed at $client"
fi

# The installation starts the client on the real start address; one client
# runs at a time, so that one goes first.
close_clients || echo "client: a running client did not close"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
server_log="$out/demo-server.log"
python3 -m http.server --bind 127.0.0.1 "$port" --directory demo >"$server_log" 2>&1 &
server_pid=$!
client_pid=
cleanup() {
  if [ -n "$client_pid" ] && kill -0 "$client_pid" 2>/dev/null; then close_clients || kill "$client_pid" 2>/dev/null || true; fi
  kill "$server_pid" 2>/dev/null || true
}
trap cleanup EXIT

"${wine_run[@]}" "$client" ignore-update "--host-resolver-rules=MAP korvaria.halvorn.cn 127.0.0.1:$port" \
  >"$out/client.log" 2>&1 &
client_pid=$!

# The demo page sends a beacon with its results once it has drawn them.
for _ in $(seq 120); do
  grep -q 'GET /demo-done' "$server_log" 2>/dev/null && break
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 1
done
if grep -q 'GET /demo-done' "$server_log"; then
  echo "client: the demo front end reports:"
  grep -o 'GET /demo-done?[^ ]*' "$server_log" | head -n1 | sed 's/^GET \/demo-done?//' |
    python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.stdin.read().strip()))' |
    sed 's/^/  /'
else
  echo "client: the demo front end did not report within 120 s"
fi

if [ -z "$had_display" ] && [ -f "$state/display" ]; then
  sleep 2  # let the popup and the last frames paint
  DISPLAY=$(cat "$state/display") import -window root "$out/client-demo.png" &&
    echo "client: screenshot $out/client-demo.png"
fi

if close_clients; then
  wait "$client_pid" 2>/dev/null && echo "client: closed, exit code 0" || echo "client: closed, exit code $?"
else
  echo "client: did not close; stopping it"
fi
client_pid=
