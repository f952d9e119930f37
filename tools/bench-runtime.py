#!/usr/bin/env python3
"""Runtime benchmark.

In each run, first the engine alone: headless Chromium (/usr/bin/chromium,
natively, a fresh profile) started on the benchmark's start page, timed from
its start until the page's load event reaches a loopback server here, once
in its usual process model and once in the one-process mode the runtime runs
it in under Wine (to tell the engine's mode from our own cost); and the
engine alone answering the same kind of synchronous call from page script
through a worker, shared memory and a protocol binding, as the runtime's
bridge does, for a minimal native client on its pipe (the floor the bridge
stands on, on this machine, at this moment). Then bench_runtime.exe under
Wine, which times our cold start (CefInitialize to the first frame of the
same page, from the same server, painted into the browser window), bridge
calls returning a value (each timed in the page with performance.now()
around the call) and the frames painted while the page runs a CSS animation.

Prints the medians over the runs against the goals: bridge call median at
most 2 ms; cold start ratio ours/engine at most 1.3; at least 30 painted
frames per second; and, beside them, the bridge's ratio to the engine-alone
floor and the start-up ratio to the engine alone in one process.
Exits 0 on a miss: it is a report; non-zero only when a measurement could
not be made at all.

    tools/bench-runtime.py --build build/x86_64 [--runs 3] [--calls 10000]
"""
import argparse
import http.server
import json
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ENGINE = "/usr/bin/chromium"
# How the benchmark starts the engine alone, whatever it measures.
ENGINE_ARGS = [ENGINE, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--no-default-browser-check"]
# Longest the engine may stay silent while it answers calls.
ENGINE_SILENCE_S = 30


class Beacon(http.server.BaseHTTPRequestHandler):
    """Serves the start page and notes when its load event calls back."""
    page = b""
    loaded = threading.Event()

    def do_GET(self):
        if self.path.startswith("/loaded"):
            Beacon.loaded.set()
            body, kind = b"", "text/plain"
        elif self.path == "/start":
            body, kind = Beacon.page, "text/html; charset=utf-8"
        elif self.path == "/floor":
            body, kind = FLOOR_PAGE, "text/html; charset=utf-8"
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def engine_alone(server, one_process=False):
    """Milliseconds from starting the engine to the start page's load event;
    with one_process, in the one-process mode the runtime runs it in under
    Wine, which shows how much of our start-up is the engine's mode."""
    profile = tempfile.mkdtemp(prefix="korvac-bench-engine-")
    url = f"http://127.0.0.1:{server.server_address[1]}/start"
    Beacon.loaded.clear()
    start = time.monotonic()
    try:
        engine = subprocess.Popen(
            ENGINE_ARGS + [f"--user-data-dir={profile}", url]
            + (["--single-process"] if one_process else []),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError as e:
        print(f"{ENGINE} could not be started: {e}", file=sys.stderr)
        shutil.rmtree(profile, ignore_errors=True)
        return None
    try:
        ok = Beacon.loaded.wait(30)
        elapsed = (time.monotonic() - start) * 1000
    finally:
        engine.terminate()
        try:
            engine.wait(10)
        except subprocess.TimeoutExpired:
            engine.kill()
            engine.wait()
        shutil.rmtree(profile, ignore_errors=True)
    return elapsed if ok else None


FLOOR_PAGE = b"""<!doctype html><html><body><script>
var memory = new SharedArrayBuffer(16 + 65536);
var ctl = new Int32Array(memory, 0, 4), data = new Uint8Array(memory, 16);
var worker = new Worker(URL.createObjectURL(new Blob([
  'var ctl, data, enc = new TextEncoder();' +
  'function connect() { if (typeof self.floorCall === "function") Atomics.store(ctl, 3, 1);' +
  '  else setTimeout(connect, 1); }' +
  'onmessage = function (e) { if (ctl) return floorCall(e.data);' +
  '  ctl = new Int32Array(e.data, 0, 4); data = new Uint8Array(e.data, 16); connect(); };' +
  'self.floorReply = function (s) { var b = enc.encode(s); data.set(b);' +
  '  Atomics.store(ctl, 1, b.length); Atomics.store(ctl, 0, 2); };'])));
worker.postMessage(memory);
function ready() { return Atomics.load(ctl, 3) === 1; }
function call(message) {
  Atomics.store(ctl, 0, 1);
  worker.postMessage(JSON.stringify(message));
  while (Atomics.load(ctl, 0) !== 2) {}
  var text = new TextDecoder().decode(data.slice(0, Atomics.load(ctl, 1)));
  Atomics.store(ctl, 0, 0);
  return JSON.parse(text);
}
function run(n) {
  var t = new Float64Array(n), bad = 0;
  for (var i = -200; i < n; i++) {
    var a = performance.now();
    var r = call({op: 'call', ctx: 1, fn: 1, args: [{t: 'i', v: i}, {t: 'i', v: 1}]}).r.v;
    if (i >= 0) t[i] = performance.now() - a;
    if (r !== i + 1) bad++;
  }
  t.sort();
  return [t[n >> 1], t[Math.min(n - 1, Math.floor(0.99 * n))], bad].join(' ');
}
</script></body></html>"""


def engine_bridge_floor(server, calls):
    """The engine's own cost of one bridge call: the same call from page
    script through a worker and shared memory, handed over by a protocol
    binding and answered by an evaluation in the worker, with the engine run
    natively in the mode the runtime runs it in (one process, the same
    domains on) and answered by a minimal native client on the engine's pipe.
    Returns (median ms, p99 ms) or None."""
    profile = tempfile.mkdtemp(prefix="korvac-bench-floor-")
    to_engine_r, to_engine_w = os.pipe()
    from_engine_r, from_engine_w = os.pipe()

    def child_fds():
        os.dup2(to_engine_r, 3)
        os.dup2(from_engine_w, 4)

    try:
        engine = subprocess.Popen(
            ENGINE_ARGS + ["--single-process", "--remote-debugging-pipe",
                           "--enable-features=SharedArrayBuffer",
                           f"--user-data-dir={profile}", "about:blank"],
            preexec_fn=child_fds, pass_fds=(3, 4), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
    except OSError as e:
        print(f"{ENGINE} could not be started: {e}", file=sys.stderr)
        shutil.rmtree(profile, ignore_errors=True)
        return None
    finally:
        os.close(to_engine_r)
        os.close(from_engine_w)
    out = os.fdopen(to_engine_w, "wb", buffering=0)
    pipe_in = os.fdopen(from_engine_r, "rb", buffering=0)
    state = {"id": 0, "buffer": b""}

    def send(method, params, session=None):
        state["id"] += 1
        message = {"id": state["id"], "method": method, "params": params}
        if session:
            message["sessionId"] = session
        out.write(json.dumps(message).encode() + b"\0")
        return state["id"]

    def receive():
        while b"\0" not in state["buffer"]:
            if not select.select([pipe_in], [], [], ENGINE_SILENCE_S)[0]:
                raise TimeoutError(f"the engine said nothing for {ENGINE_SILENCE_S} s")
            chunk = pipe_in.read(65536)
            if not chunk:
                raise EOFError("the engine closed its pipe")
            state["buffer"] += chunk
        message, _, state["buffer"] = state["buffer"].partition(b"\0")
        return json.loads(message)

    workers = set()

    def answer_or_wait(wanted_id=None, event=None, session=None):
        """Answers calls until the wanted answer or event comes."""
        while True:
            m = receive()
            method, params = m.get("method"), m.get("params", {})
            if method == "Target.attachedToTarget" and params["targetInfo"]["type"] == "worker":
                workers.add(params["sessionId"])
                send("Runtime.addBinding", {"name": "floorCall"}, params["sessionId"])
            elif method == "Runtime.bindingCalled" and m.get("sessionId") in workers:
                body = json.loads(params["payload"])
                value = sum(a["v"] for a in body.get("args", []))
                reply = json.dumps({"r": {"t": "i", "v": value}, "defs": []})
                send("Runtime.evaluate", {"expression": f"floorReply({json.dumps(reply)})",
                                          "contextId": params["executionContextId"]},
                     m["sessionId"])
            elif wanted_id is not None and m.get("id") == wanted_id:
                return m
            elif event is not None and method == event:
                return m

    try:
        targets = answer_or_wait(send("Target.getTargets", {}))
        page = next(t for t in targets["result"]["targetInfos"] if t["type"] == "page")
        session = answer_or_wait(send("Target.attachToTarget",
                                      {"targetId": page["targetId"], "flatten": True}))
        session = session["result"]["sessionId"]
        for method, params in (("Page.enable", {}), ("Runtime.enable", {}),
                               ("Network.enable", {}),
                               ("Fetch.enable", {"patterns": [{"urlPattern": "*/floor-call*"}]}),
                               ("Target.setAutoAttach", {"autoAttach": True, "flatten": True,
                                                         "waitForDebuggerOnStart": False})):
            answer_or_wait(send(method, params, session))
        send("Page.navigate", {"url": f"http://127.0.0.1:{server.server_address[1]}/floor"},
             session)
        answer_or_wait(event="Page.loadEventFired", session=session)
        waited = time.monotonic()
        while not answer_or_wait(send("Runtime.evaluate", {"expression": "ready()",
                                                           "returnByValue": True}, session)
                                 )["result"]["result"]["value"]:
            if time.monotonic() - waited > ENGINE_SILENCE_S:
                raise TimeoutError("the page's worker never got its binding")
            time.sleep(0.01)
        result = answer_or_wait(send("Runtime.evaluate",
                                     {"expression": f"run({calls})", "returnByValue": True},
                                     session), session=session)
        median, p99, bad = (float(x) for x in result["result"]["result"]["value"].split())
        return None if bad else (median, p99)
    except (EOFError, TimeoutError, KeyError, StopIteration, ValueError) as e:
        print(f"the engine-alone bridge measurement failed: {e!r}", file=sys.stderr)
        return None
    finally:
        engine.kill()
        engine.wait()
        out.close()
        pipe_in.close()
        shutil.rmtree(profile, ignore_errors=True)


def run_ours(args, program, server):
    # Both cold starts load the start page from the same server here.
    start_url = f"http://127.0.0.1:{server.server_address[1]}/start"
    command = ["cmake/wine-run", "--prefix", os.path.join(args.build, "wine", "prefix"), "--",
               program, "--calls", str(args.calls), "--fps-seconds", str(args.fps_seconds),
               "--start-url", start_url]
    try:
        out = subprocess.run(command, stdout=subprocess.PIPE, text=True, timeout=1800)
    except subprocess.TimeoutExpired:
        print("bench_runtime.exe did not finish within 30 minutes", file=sys.stderr)
        return {}
    values = {}
    for line in out.stdout.replace("\r", "").splitlines():
        key, eq, value = line.partition("=")
        if eq:
            values[key] = float(value)
    if out.returncode != 0:
        print(f"bench_runtime.exe ended with status {out.returncode}", file=sys.stderr)
    return values


def start_page(args, program):
    command = ["cmake/wine-run", "--prefix", os.path.join(args.build, "wine", "prefix"), "--",
               program, "--print-start-page"]
    out = subprocess.run(command, stdout=subprocess.PIPE, check=True, timeout=300)
    return out.stdout.replace(b"\r\n", b"\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--calls", type=int, default=10000)
    parser.add_argument("--fps-seconds", type=int, default=5)
    args = parser.parse_args()
    if args.runs < 1 or args.calls < 1 or args.fps_seconds < 1:
        parser.error("counts must be positive")
    program = os.path.join(args.build, "bin", "bench_runtime.exe")
    if not os.path.exists(program):
        sys.exit(f"{program} is missing")

    Beacon.page = start_page(args, program)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Beacon)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    samples = {}
    for run in range(1, args.runs + 1):
        print(f"run {run} of {args.runs} ...", file=sys.stderr)
        samples.setdefault("baseline_start_ms", []).append(engine_alone(server))
        samples.setdefault("one_process_start_ms", []).append(engine_alone(server, True))
        floor = engine_bridge_floor(server, args.calls)
        samples.setdefault("floor_median_ms", []).append(floor[0] if floor else None)
        samples.setdefault("floor_p99_ms", []).append(floor[1] if floor else None)
        for key, value in run_ours(args, program, server).items():
            samples.setdefault(key, []).append(value if value >= 0 else None)
    server.shutdown()

    def median(key):
        v = [x for x in samples.get(key, []) if x is not None]
        return statistics.median(v) if v else None

    def fmt(v, unit="", digits=1):
        return "failed" if v is None else f"{v:.{digits}f}{unit}"

    def judge(ok):
        return "PASS" if ok else "MISS"

    bridge, p99 = median("bridge_median_ms"), median("bridge_p99_ms")
    wrong = sum(x or 0 for x in samples.get("bridge_wrong_results", []))
    floor = median("floor_median_ms")
    floor_ratio = bridge / floor if bridge and floor else None
    ours, base = median("ours_start_ms"), median("baseline_start_ms")
    ratio = ours / base if ours and base else None
    one_process = median("one_process_start_ms")
    one_process_ratio = ours / one_process if ours and one_process else None
    fps = median("fps")
    rows = [
        ("bridge call, median", fmt(bridge, " ms", 3), "<= 2 ms",
         judge(bridge is not None and bridge <= 2 and not wrong)),
        ("bridge call, 99th percentile", fmt(p99, " ms", 3), "", ""),
        ("bridge call, engine alone, median", fmt(floor, " ms", 3), "", ""),
        ("bridge call ratio ours/engine", fmt(floor_ratio, "", 2), "", ""),
        ("cold start to first frame, ours", fmt(ours, " ms"), "", ""),
        ("cold start to load, engine alone", fmt(base, " ms"), "", ""),
        ("cold start ratio ours/engine", fmt(ratio, "", 2), "<= 1.3",
         judge(ratio is not None and ratio <= 1.3)),
        ("cold start, engine alone, one process", fmt(one_process, " ms"), "", ""),
        ("cold start ratio ours/engine, one process", fmt(one_process_ratio, "", 2), "", ""),
        ("painted frames per second", fmt(fps), ">= 30", judge(fps is not None and fps >= 30)),
    ]
    print(f"Runtime benchmark: medians of {args.runs} runs; {args.calls} bridge calls per run, "
          "each timed in the page with performance.now() around the call"
          + (f"; {int(wrong)} CALLS RETURNED A WRONG VALUE" if wrong else ""))
    print(f"  {'measure':42} {'value':>12}  {'goal':8} result")
    for name, value, goal, result in rows:
        print(f"  {name:42} {value:>12}  {goal:8} {result}")
    missing = [key for key in ("bridge_median_ms", "ours_start_ms", "baseline_start_ms",
                               "one_process_start_ms", "floor_median_ms", "fps")
               if median(key) is None]
    for key, digits in (("baseline_start_ms", 1), ("one_process_start_ms", 1), ("ours_start_ms", 1),
                        ("bridge_median_ms", 3), ("bridge_p99_ms", 3), ("floor_median_ms", 3),
                        ("floor_p99_ms", 3), ("fps", 1)):
        print(f"  {key} per run: " + ", ".join(fmt(x, "", digits) for x in samples.get(key, [])))
    # A miss is a result; a measurement that never came is a broken benchmark.
    if missing:
        sys.exit("no measurement of " + ", ".join(missing))

if __name__ == "__main__":
    main()
