#!/usr/bin/env python3
"""Runtime benchmark.

In each run, first the engine alone: headless Chromium (/usr/bin/chromium,
natively, a fresh profile) started on the benchmark's start page, timed from
its start until the page's load event reaches a loopback server here, once
in its usual process model and once in the one-process mode the runtime runs
it in under Wine (to tell the engine's mode from our own cost); the engine
alone in that mode on its pipe, timed to the first picture of the start page
it sends (what our cold start is timed to, the page told by the same colour
test), once started on the page and once navigated to it after attaching,
as the runtime does; and the engine alone answering the same kind of
synchronous call from page script through a worker, shared memory and a protocol binding, as the runtime's
bridge does, for a minimal native client on its pipe (the floor the bridge
stands on, on this machine, at this moment). Then bench_runtime.exe under
Wine, which times our cold start (CefInitialize to the first frame of the
same page, from the same server, painted into the browser window), bridge
calls returning a value (each timed in the page with performance.now()
around the call), the engine's processor use while the page waits on one
call whose handler takes 3 s, against an idle span of the same length after
it (read here from /proc at the program's "mark" lines), and the frames
painted into a window of the client's size (1614 x 936) while the page runs
a CSS animation.

Prints the medians over the runs against the goals: bridge call median at
most 0.5 ms and at most 1.5 times the engine alone's, 99th percentile at
most 2 ms; a waiting page costs the engine at most 0.05 of a core beyond
its idle use, in every run; cold start to the first picture at most 1.2
times the engine alone's started on the page, in the same (one-process)
mode; at least 58 painted frames per second in every run.
Exits 0 on a miss: it is a report; non-zero only when a measurement could
not be made at all.

    tools/bench-runtime.py --build build/x86_64 [--runs 3] [--calls 10000] [--timeline]
"""
import argparse
import base64
import http.server
import io
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from bench_pages import answer, program_page
from engine_pipe import ENGINE_SILENCE_S, EnginePipe

try:
    from PIL import Image
except ImportError:
    Image = None

ENGINE = "/usr/bin/chromium"
# How the benchmark starts the engine alone, whatever it measures.
ENGINE_ARGS = [ENGINE, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--no-default-browser-check"]
# The client's window, which the frame rate is measured at.
CLIENT_WIDTH, CLIENT_HEIGHT = 1614, 936


class Beacon(http.server.BaseHTTPRequestHandler):
    """Serves the start page and notes when its load event calls back."""
    page = b""
    animation = b""
    colour = (0, 0, 0)  # the start page's, red, green and blue
    loaded = threading.Event()

    def do_GET(self):
        if self.path.startswith("/loaded"):
            Beacon.loaded.set()
            answer(self, b"", "text/plain")
            return
        body = {"/start": Beacon.page, "/anim": Beacon.animation, "/floor": FLOOR_PAGE}.get(self.path)
        if body is None:
            self.send_error(404)
            return
        answer(self, body)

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


def one_process_engine(prefix, url="about:blank"):
    """The engine natively in the runtime's mode (one process) on a DevTools
    pipe, started on `url`."""
    return EnginePipe(ENGINE_ARGS + ["--single-process", "--enable-features=SharedArrayBuffer"],
                      prefix=prefix, url=url)


def is_start_colour(jpeg):
    """Whether a picture shows the start page: the program's test, the
    page's colour (as the program tells it) near the middle of its bottom
    edge."""
    with Image.open(io.BytesIO(jpeg)) as picture:
        r, g, b = picture.convert("RGB").getpixel((picture.width // 2, picture.height - 5))
    return all(abs(c - s) < 12 for c, s in zip((r, g, b), Beacon.colour))


def engine_first_picture(server):
    """Milliseconds from starting the engine alone, natively in the
    runtime's mode (one process, on its pipe), with the start page on its
    command line, to the first picture of that page it sends: as fast as the
    engine shows the page, its start and the navigation overlapping (the
    runtime navigates only once its bridge is in place). The client asks for
    pictures of the page as soon as it is told of it, and tells the page by
    the test the program applies to its window. None when it fails."""
    if Image is None:
        print("no Python imaging library (python3-pil): the engine alone's first picture is "
              "not measured", file=sys.stderr)
        return None
    start = time.monotonic()
    try:
        engine = one_process_engine("korvac-bench-picture-",
                                    f"http://127.0.0.1:{server.server_address[1]}/start")
    except OSError as e:
        print(f"{ENGINE} could not be started: {e}", file=sys.stderr)
        return None
    try:
        engine.send("Target.setAutoAttach", {"autoAttach": True, "flatten": True,
                                             "waitForDebuggerOnStart": False})
        session = None
        while True:
            m = engine.receive()
            method, params = m.get("method"), m.get("params", {})
            if (method == "Target.attachedToTarget" and session is None
                    and params["targetInfo"]["type"] == "page"):
                session = params["sessionId"]
                engine.send("Page.startScreencast", {"format": "jpeg", "quality": 85,
                                                     "everyNthFrame": 1}, session)
            elif method == "Page.screencastFrame" and m.get("sessionId") == session:
                arrived = time.monotonic()
                engine.send("Page.screencastFrameAck", {"sessionId": params["sessionId"]},
                            session)
                if is_start_colour(base64.b64decode(params["data"])):
                    return (arrived - start) * 1000
    except (EOFError, TimeoutError, KeyError, OSError, ValueError) as e:
        print(f"the engine alone's first picture was not measured: {e!r}", file=sys.stderr)
        return None
    finally:
        engine.close()


def engine_screencast_fps(server, seconds, width, height):
    """Screencast pictures per second the engine alone sends, natively, of
    the benchmark's animation at the given size, each acknowledged as it
    comes (the most it can give a client). None when it failed."""
    try:
        engine = one_process_engine("korvac-bench-frames-")
    except OSError as e:
        print(f"{ENGINE} could not be started: {e}", file=sys.stderr)
        return None
    try:
        def wait_for(wanted_id=None, event=None):
            while True:
                m = engine.receive()
                if wanted_id is not None and m.get("id") == wanted_id:
                    return m
                if event is not None and m.get("method") == event:
                    return m

        targets = wait_for(engine.send("Target.getTargets", {}))
        page = next(t for t in targets["result"]["targetInfos"] if t["type"] == "page")
        session = wait_for(engine.send("Target.attachToTarget",
                                       {"targetId": page["targetId"], "flatten": True}))
        session = session["result"]["sessionId"]
        for method, params in (("Page.enable", {}),
                               ("Emulation.setDeviceMetricsOverride",
                                {"width": width, "height": height, "deviceScaleFactor": 1,
                                 "mobile": False})):
            wait_for(engine.send(method, params, session))
        engine.send("Page.navigate",
                    {"url": f"http://127.0.0.1:{server.server_address[1]}/anim"}, session)
        wait_for(event="Page.loadEventFired")
        engine.send("Page.startScreencast", {"format": "jpeg", "quality": 85,
                                             "everyNthFrame": 1}, session)
        frames, start, counting = 0, time.monotonic(), None
        while True:
            m = engine.receive()
            if m.get("method") != "Page.screencastFrame":
                continue
            engine.send("Page.screencastFrameAck", {"sessionId": m["params"]["sessionId"]},
                        session)
            now = time.monotonic()
            if counting is None:
                if now - start >= 1:  # past the first frames, as ours
                    counting, frames = now, 0
                continue
            frames += 1
            if now - counting >= seconds:
                return frames / (now - counting)
    except (EOFError, TimeoutError, KeyError, StopIteration, ValueError) as e:
        print(f"the engine-alone frame measurement failed: {e!r}", file=sys.stderr)
        return None
    finally:
        engine.close()


PAGE_PICTURE = "start page picture received"


def engine_start_timeline(server):
    """The engine alone's cold start, natively in the runtime's mode (one
    process, on a pipe, a blank first page), stage by stage the way the
    runtime goes: started; its first answer (the same auto-attach the
    runtime asks for first); the blank page attached; the page's domains
    on; the start page navigated to with pictures asked for at once; the
    page's commit, content loaded and load event, and its pictures until the
    first of the start page. Returns [(ms since the start, stage)] or None."""
    if Image is None:
        print("no Python imaging library (python3-pil): no engine-alone timeline",
              file=sys.stderr)
        return None
    start = time.monotonic()
    stages = []

    def note(stage):
        stages.append(((time.monotonic() - start) * 1000, stage))

    try:
        engine = one_process_engine("korvac-bench-start-")
    except OSError as e:
        print(f"{ENGINE} could not be started: {e}", file=sys.stderr)
        return None
    note("engine process created")
    seen = set()
    page = {}
    try:
        def wait_for(wanted_id=None, event=None):
            while True:
                m = engine.receive()
                method, params = m.get("method"), m.get("params", {})
                if method and method not in seen and not method.startswith("Network."):
                    seen.add(method)
                    note("event " + method)
                if method == "Target.attachedToTarget":
                    if params.get("waitingForDebugger"):
                        engine.send("Runtime.runIfWaitingForDebugger", {}, params["sessionId"])
                    if params["targetInfo"]["type"] == "page" and "session" not in page:
                        page["session"] = params["sessionId"]
                if wanted_id is not None and m.get("id") == wanted_id:
                    return m
                if event is not None and method in event:
                    return m

        wait_for(engine.send("Target.setAutoAttach", {"autoAttach": True,
                                                      "waitForDebuggerOnStart": True,
                                                      "flatten": True}))
        note("answered Target.setAutoAttach")
        while "session" not in page:
            wait_for(event=("Target.attachedToTarget",))
        session = page["session"]
        for method in ("Page.enable", "Runtime.enable"):
            wait_for(engine.send(method, {}, session))
            note("answered " + method)
        engine.send("Emulation.setDeviceMetricsOverride",
                    {"width": 800, "height": 600, "deviceScaleFactor": 1, "mobile": False},
                    session)
        engine.send("Page.navigate",
                    {"url": f"http://127.0.0.1:{server.server_address[1]}/start"}, session)
        note("sent Page.navigate")
        engine.send("Page.startScreencast", {"format": "jpeg", "quality": 85,
                                             "everyNthFrame": 1}, session)
        # Pictures (each acknowledged) until one shows the start page, by
        # the test the program applies to its window.
        frames = 0
        while True:
            m = wait_for(event=("Page.screencastFrame",))
            frames += 1
            note(f"picture {frames} received")
            engine.send("Page.screencastFrameAck", {"sessionId": m["params"]["sessionId"]},
                        session)
            if is_start_colour(base64.b64decode(m["params"]["data"])):
                break
        note(PAGE_PICTURE)
        return stages
    except (EOFError, TimeoutError, KeyError, StopIteration, ValueError) as e:
        print(f"the engine-alone start timeline failed: {e!r}", file=sys.stderr)
        return None
    finally:
        engine.close()


def engine_bridge_floor(server, calls):
    """The engine's own cost of one bridge call: the same call from page
    script through a worker and shared memory, handed over by a protocol
    binding and answered by an evaluation in the worker, with the engine run
    natively in the mode the runtime runs it in (one process, the same
    domains on) and answered by a minimal native client on the engine's pipe.
    Returns (median ms, p99 ms) or None."""
    try:
        engine = one_process_engine("korvac-bench-floor-")
    except OSError as e:
        print(f"{ENGINE} could not be started: {e}", file=sys.stderr)
        return None
    send, receive = engine.send, engine.receive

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
        engine.close()


def engine_cpu_seconds(prefixes):
    """Processor time (user and system) so far of the engine the runtime
    started: the process on a DevTools pipe whose profile lies in one of the
    Wine prefix paths and is named after the benchmark program, and its
    descendants. None when it cannot be found."""
    tick = os.sysconf("SC_CLK_TCK")
    parents, cpu, roots = {}, {}, []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                stat = f.read()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(b")") + 2:].split()
        parents[pid] = fields[1].decode()
        cpu[pid] = (int(fields[11]) + int(fields[12])) / tick
        if (b"--remote-debugging-pipe" in command and b"korvac-bench-" in command
                and any(p.encode() in command for p in prefixes)):
            roots.append(pid)
    if not roots:
        return None
    total = 0.0
    for pid in cpu:
        p = pid
        while p in parents and p not in roots and p != "0":
            p = parents[p]
        if p in roots:
            total += cpu[pid]
    return total


def run_ours(args, program, server):
    # Both cold starts load the start page from the same server here.
    start_url = f"http://127.0.0.1:{server.server_address[1]}/start"
    command = ["cmake/wine-run", "--prefix", os.path.join(args.build, "wine", "prefix"), "--",
               program, "--calls", str(args.calls), "--fps-seconds", str(args.fps_seconds),
               "--start-url", start_url] + (["--timeline"] if args.timeline else [])
    # The engine's profile lies in this build tree's prefix and is named
    # after the program, which tells its engine from other programs' engines.
    prefix = os.path.join(args.build, "wine", "prefix")
    prefixes = {os.path.abspath(prefix) + "/", os.path.realpath(prefix) + "/"}
    values, marks, stages = {}, {}, []
    deadline = time.monotonic() + 1800
    with subprocess.Popen(command, stdout=subprocess.PIPE, text=True) as ours:
        for line in ours.stdout:
            line = line.replace("\r", "").strip()
            if line.startswith("stage "):
                ms, _, stage = line[6:].partition(" ")
                try:
                    stages.append((float(ms), stage))
                except ValueError:
                    pass
                continue
            if line.startswith("mark "):
                cpu = engine_cpu_seconds(prefixes)
                marks[line[5:]] = (time.monotonic(), cpu)
                continue
            key, eq, value = line.partition("=")
            if eq:
                try:
                    values[key] = float(value)
                except ValueError:
                    pass
            if time.monotonic() > deadline:
                ours.kill()
                print("bench_runtime.exe did not finish within 30 minutes", file=sys.stderr)
                break
        ours.wait()
    if ours.returncode != 0:
        print(f"bench_runtime.exe ended with status {ours.returncode}", file=sys.stderr)
    # The engine's processor use as a share of one core, while the page
    # waits on the long call and while it is idle.
    for span in ("long", "idle"):
        begin, end = marks.get(span + "_begin"), marks.get(span + "_end")
        if begin and end and begin[1] is not None and end[1] is not None and end[0] > begin[0]:
            values[span + "_engine_cpu"] = (end[1] - begin[1]) / (end[0] - begin[0])
    return values, stages


def print_timeline(title, runs):
    """The median of each stage over the runs, in the order of the median,
    with the time since the stage before it."""
    at = {}
    for stages in runs:
        for ms, stage in stages or []:
            at.setdefault(stage, []).append(ms)
    if not at:
        print(f"{title}: no timeline")
        return
    print(f"{title} (medians of {len(runs)} runs; ms since the start, and since the stage before)")
    previous = 0.0
    for stage, values in sorted(at.items(), key=lambda kv: statistics.median(kv[1])):
        ms = statistics.median(values)
        print(f"  {ms:8.1f} {ms - previous:+8.1f}  {stage}"
              + (f"  (in {len(values)} of {len(runs)} runs)" if len(values) < len(runs) else ""))
        previous = ms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--calls", type=int, default=10000)
    parser.add_argument("--fps-seconds", type=int, default=5)
    parser.add_argument("--timeline", action="store_true",
                        help="also time the cold start's stages, ours and the engine alone's")
    args = parser.parse_args()
    if args.runs < 1 or args.calls < 1 or args.fps_seconds < 1:
        parser.error("counts must be positive")
    program = os.path.join(args.build, "bin", "bench_runtime.exe")
    if not os.path.exists(program):
        sys.exit(f"{program} is missing")

    Beacon.page = program_page(args.build, program, "--print-start-page")
    Beacon.animation = program_page(args.build, program, "--print-animation-page")
    Beacon.colour = tuple(int(c) for c in
                          program_page(args.build, program, "--print-start-colour").split())
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Beacon)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    load_before = os.getloadavg()
    samples, timelines = {}, {}
    for run in range(1, args.runs + 1):
        print(f"run {run} of {args.runs} ...", file=sys.stderr)
        samples.setdefault("baseline_start_ms", []).append(engine_alone(server))
        samples.setdefault("one_process_start_ms", []).append(engine_alone(server, True))
        samples.setdefault("engine_picture_ms", []).append(engine_first_picture(server))
        floor = engine_bridge_floor(server, args.calls)
        samples.setdefault("floor_median_ms", []).append(floor[0] if floor else None)
        samples.setdefault("floor_p99_ms", []).append(floor[1] if floor else None)
        samples.setdefault("engine_fps", []).append(
            engine_screencast_fps(server, args.fps_seconds, CLIENT_WIDTH, CLIENT_HEIGHT))
        engine_stages = engine_start_timeline(server)
        timelines.setdefault("engine", []).append(engine_stages)
        samples.setdefault("engine_navigated_picture_ms", []).append(
            next((ms for ms, stage in engine_stages or [] if stage == PAGE_PICTURE), None))
        values, stages = run_ours(args, program, server)
        if args.timeline:
            timelines.setdefault("ours", []).append(stages)
        for key, value in values.items():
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
    floor_p99 = median("floor_p99_ms")
    ours, base = median("ours_start_ms"), median("baseline_start_ms")
    ratio = ours / base if ours and base else None
    one_process = median("one_process_start_ms")
    one_process_ratio = ours / one_process if ours and one_process else None
    picture = median("engine_picture_ms")
    picture_ratio = ours / picture if ours and picture else None
    navigated = median("engine_navigated_picture_ms")
    navigated_ratio = ours / navigated if ours and navigated else None
    long_cpu, idle_cpu = median("long_engine_cpu"), median("idle_engine_cpu")
    # What waiting costs the engine beyond its idle use, per run.
    waits = [l - i for l, i in zip(samples.get("long_engine_cpu", []),
                                   samples.get("idle_engine_cpu", []))
             if l is not None and i is not None]
    wait_cpu = max(waits) if len(waits) == args.runs else None
    fps_runs = [x for x in samples.get("fps", []) if x is not None]
    fps = median("fps")
    engine_fps = median("engine_fps")
    fps_ratio = fps / engine_fps if fps and engine_fps else None
    fps_low = min(fps_runs) if len(fps_runs) == args.runs else None
    rows = [
        ("bridge call, median", fmt(bridge, " ms", 3), "<= 0.5 ms",
         judge(bridge is not None and bridge <= 0.5 and not wrong)),
        ("bridge call, engine alone, median", fmt(floor, " ms", 3), "", ""),
        ("bridge call ratio ours/engine", fmt(floor_ratio, "", 2), "<= 1.5",
         judge(floor_ratio is not None and floor_ratio <= 1.5)),
        ("bridge call, 99th percentile", fmt(p99, " ms", 3), "<= 2 ms",
         judge(p99 is not None and p99 <= 2)),
        ("bridge call, engine alone, 99th percentile", fmt(floor_p99, " ms", 3), "", ""),
        ("engine cpu, page waiting on a long call", fmt(long_cpu, " core", 2), "", ""),
        ("engine cpu, page idle", fmt(idle_cpu, " core", 2), "", ""),
        ("engine cpu, waiting beyond idle (worst run)", fmt(wait_cpu, " core", 2), "<= 0.05",
         judge(wait_cpu is not None and wait_cpu <= 0.05)),
        ("cold start to first frame, ours", fmt(ours, " ms"), "", ""),
        ("cold start to load, engine alone", fmt(base, " ms"), "", ""),
        ("cold start ratio ours/engine", fmt(ratio, "", 2), "", ""),
        ("cold start to load, engine alone, one process", fmt(one_process, " ms"), "", ""),
        ("cold start ratio ours/engine load, one process", fmt(one_process_ratio, "", 2), "", ""),
        ("cold start to first picture, engine alone, one process", fmt(picture, " ms"), "", ""),
        ("cold start ratio ours/engine picture, one process", fmt(picture_ratio, "", 2),
         "<= 1.2", judge(picture_ratio is not None and picture_ratio <= 1.2)),
        ("same, engine alone navigated after attaching", fmt(navigated, " ms"), "", ""),
        ("cold start ratio ours/engine navigated, one process", fmt(navigated_ratio, "", 2),
         "", ""),
        ("painted frames per second, median", fmt(fps), "", ""),
        ("frames per second, engine alone, median", fmt(engine_fps), "", ""),
        ("frame rate ratio ours/engine", fmt(fps_ratio, "", 2), "", ""),
        ("painted frames per second, lowest run", fmt(fps_low), ">= 58",
         judge(fps_low is not None and fps_low >= 58)),
    ]
    print(f"Runtime benchmark: medians of {args.runs} runs; {args.calls} bridge calls per run, "
          "each timed in the page with performance.now() around the call; frames at "
          "1614 x 936; load average before the runs "
          + " ".join(f"{x:.2f}" for x in load_before)
          + (f"; {int(wrong)} CALLS RETURNED A WRONG VALUE" if wrong else ""))
    print(f"  {'measure':54} {'value':>10}  {'goal':9} result")
    for name, value, goal, result in rows:
        print(f"  {name:54} {value:>10}  {goal:9} {result}")
    missing = [key for key in ("bridge_median_ms", "ours_start_ms", "baseline_start_ms",
                               "one_process_start_ms", "engine_picture_ms", "floor_median_ms",
                               "fps",
                               "long_engine_cpu", "idle_engine_cpu", "engine_fps")
               if median(key) is None]
    for key, digits in (("baseline_start_ms", 1), ("one_process_start_ms", 1),
                        ("engine_picture_ms", 1), ("engine_navigated_picture_ms", 1),
                        ("ours_start_ms", 1),
                        ("bridge_median_ms", 3), ("bridge_p99_ms", 3), ("floor_median_ms", 3),
                        ("floor_p99_ms", 3), ("long_engine_cpu", 2), ("idle_engine_cpu", 2),
                        ("fps", 1), ("engine_fps", 1)):
        print(f"  {key} per run: " + ", ".join(fmt(x, "", digits) for x in samples.get(key, [])))
    if args.timeline:
        print_timeline("Cold start, ours: CefInitialize to the start page painted",
                       timelines.get("ours", []))
        print_timeline("Cold start, engine alone natively, one process, on its pipe, navigated "
                       "after attaching",
                       timelines.get("engine", []))
    # A miss is a result; a measurement that never came is a broken benchmark.
    if missing:
        sys.exit("no measurement of " + ", ".join(missing))

if __name__ == "__main__":
    main()
