#!/usr/bin/env python3
"""Runtime benchmark.

In each run, first the engine alone: headless Chromium (/usr/bin/chromium,
natively, a fresh profile) started on the benchmark's start page, timed from
its start until the page's load event reaches a loopback server here. Then
bench_runtime.exe under Wine, which times our cold start (CefInitialize to the
first frame of the same page, from the same server, painted into the browser
window), bridge calls
returning a value (each timed in the page with performance.now() around the
call) and the frames painted while the page runs a CSS animation.

Prints the medians over the runs against the goals: bridge call median at
most 2 ms; cold start ratio ours/engine at most 1.3; at least 30 painted
frames per second. Exits 0 on a miss: it is a report; non-zero only when a
measurement could not be made at all.

    tools/bench-runtime.py --build build/x86_64 [--runs 3] [--calls 10000]
"""
import argparse
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ENGINE = "/usr/bin/chromium"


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


def engine_alone(server):
    """Milliseconds from starting the engine to the start page's load event."""
    profile = tempfile.mkdtemp(prefix="korvac-bench-engine-")
    url = f"http://127.0.0.1:{server.server_address[1]}/start"
    Beacon.loaded.clear()
    start = time.monotonic()
    try:
        engine = subprocess.Popen(
            [ENGINE, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", f"--user-data-dir={profile}", url],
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
    ours, base = median("ours_start_ms"), median("baseline_start_ms")
    ratio = ours / base if ours and base else None
    fps = median("fps")
    rows = [
        ("bridge call, median", fmt(bridge, " ms", 3), "<= 2 ms",
         judge(bridge is not None and bridge <= 2 and not wrong)),
        ("bridge call, 99th percentile", fmt(p99, " ms", 3), "", ""),
        ("cold start to first frame, ours", fmt(ours, " ms"), "", ""),
        ("cold start to load, engine alone", fmt(base, " ms"), "", ""),
        ("cold start ratio ours/engine", fmt(ratio, "", 2), "<= 1.3",
         judge(ratio is not None and ratio <= 1.3)),
        ("painted frames per second", fmt(fps), ">= 30", judge(fps is not None and fps >= 30)),
    ]
    print(f"Runtime benchmark: medians of {args.runs} runs; {args.calls} bridge calls per run, "
          "each timed in the page with performance.now() around the call"
          + (f"; {int(wrong)} CALLS RETURNED A WRONG VALUE" if wrong else ""))
    print(f"  {'measure':34} {'value':>12}  {'goal':8} result")
    for name, value, goal, result in rows:
        print(f"  {name:34} {value:>12}  {goal:8} {result}")
    missing = [key for key in ("bridge_median_ms", "ours_start_ms", "baseline_start_ms", "fps")
               if median(key) is None]
    for key, digits in (("baseline_start_ms", 1), ("ours_start_ms", 1),
                        ("bridge_median_ms", 3), ("bridge_p99_ms", 3), ("fps", 1)):
        print(f"  {key} per run: " + ", ".join(fmt(x, "", digits) for x in samples.get(key, [])))
    # A miss is a result; a measurement that never came is a broken benchmark.
    if missing:
        sys.exit("no measurement of " + ", ".join(missing))

if __name__ == "__main__":
    main()
