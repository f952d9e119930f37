#!/usr/bin/env python3
"""Pixel benchmark: what the browser window shows of a page.

In each run, first the engine alone (Debian's Chromium, headless, natively,
in the one-process mode and language the runtime runs it in, a fresh
profile), at the client's window size (1614 x 936): its own rendering of a
still page of small Latin and Chinese text in several colours (a lossless
capture), its JPEG screencast picture of the same page (the runtime's
quality), and the screencast pictures per second it sends of a CSS
animation, each acknowledged at once. Then bench_pixels.exe under Wine, in a
window whose client area has that size: the window's pixels once the still
page's exact picture is painted, against the engine's rendering (PSNR; the
JPEG picture's PSNR is the baseline); the page changed ten times, each time
from the order to the first picture of the change painted (the baseline)
and to the exact picture painted; and the frames painted while the page
animates (against the engine alone's rate).

Prints the load average and the medians over the runs against the goals:
the window's PSNR at least 45 dB in every run (identical pictures count as
99); the exact picture painted within 150 ms of the change's first picture
(median); at least 58 painted frames per second in every run.
Exits 0 on a miss: it is a report; non-zero only when a measurement could
not be made at all.

    tools/bench-pixels.py --build build/x86_64 [--runs 3] [--changes 10] [--fps-seconds 5]
"""
import argparse
import base64
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from bench_pages import answer, program_page
from engine_pipe import runtime_mode_engine

WIDTH, HEIGHT = 1614, 936

# The still page of small text in several colours, the one the client's
# exact-pixels test shows; its first line is what the changes change.
STILL_PAGE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                               "client", "pages", "still-text.html")


class Pages(http.server.BaseHTTPRequestHandler):
    pages = {}  # by path

    def do_GET(self):
        body = Pages.pages.get(self.path)
        if body is None:
            self.send_error(404)
            return
        answer(self, body)

    def log_message(self, *args):
        pass


def engine_alone(base, folder, fps_seconds):
    """The engine's PNG and JPEG pictures of the still page, and its
    screencast rate on the animation."""
    engine = runtime_mode_engine(os.path.join(folder, "profile"))
    try:
        target = engine.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = engine.call("Target.attachToTarget",
                              {"targetId": target, "flatten": True})["sessionId"]
        engine.call("Page.enable", session=session)
        engine.call("Emulation.setDeviceMetricsOverride",
                    {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False},
                    session)
        engine.call("Page.navigate", {"url": base + "/still"}, session)
        engine.wait_for("Page.loadEventFired", 60)
        time.sleep(1)
        shot = engine.call("Page.captureScreenshot", {"format": "png"}, session)
        png = os.path.join(folder, "engine.png")
        with open(png, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        engine.call("Page.startScreencast", {"format": "jpeg", "quality": 85, "everyNthFrame": 1},
                    session)
        frame = engine.wait_for("Page.screencastFrame", 30)["params"]
        engine.send("Page.screencastFrameAck", {"sessionId": frame["sessionId"]}, session)
        jpeg = os.path.join(folder, "engine.jpg")
        with open(jpeg, "wb") as f:
            f.write(base64.b64decode(frame["data"]))
        engine.call("Page.stopScreencast", session=session)

        engine.events.clear()
        engine.call("Page.navigate", {"url": base + "/anim"}, session)
        engine.wait_for("Page.loadEventFired", 60)
        engine.call("Page.startScreencast", {"format": "jpeg", "quality": 85, "everyNthFrame": 1},
                    session)
        frames, start, end = 0, None, None
        deadline = time.monotonic() + 1 + fps_seconds
        while time.monotonic() < deadline:
            try:
                message = engine.receive(deadline - time.monotonic())
            except TimeoutError:
                break
            if message.get("method") != "Page.screencastFrame":
                continue
            engine.send("Page.screencastFrameAck",
                        {"sessionId": message["params"]["sessionId"]}, session)
            now = time.monotonic()
            if start is None:
                start = now + 1  # past the first frames
            elif now >= start:
                frames += 1
                end = now
        fps = frames / (end - start) if end and end > start else None
        return png, jpeg, fps
    finally:
        engine.close()


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def run_ours(args, base, png, jpeg):
    program = os.path.join(args.build, "bin", "bench_pixels.exe")
    wine_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "wine-run")
    command = [wine_run, "--prefix", os.path.join(os.path.abspath(args.build), "wine", "prefix"),
               "--", os.path.abspath(program), "--base", base, "--png", windows_path(png),
               "--jpeg", windows_path(jpeg),
               "--window-bmp", windows_path(os.path.join(os.path.dirname(png), "window.bmp")), "--size", f"{WIDTH}x{HEIGHT}",
               "--changes", str(args.changes), "--fps-seconds", str(args.fps_seconds)]
    result = subprocess.run(command, capture_output=True, text=True, timeout=600)
    values = {}
    for line in result.stdout.splitlines():
        key, _, value = line.partition("=")
        try:
            values[key.strip()] = float(value)
        except ValueError:
            pass
    if result.returncode != 0:
        sys.stderr.write(result.stderr[-2000:])
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/x86_64")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--changes", type=int, default=10)
    parser.add_argument("--fps-seconds", type=int, default=5)
    parser.add_argument("--keep", action="store_true", help="keep each run's pictures")
    args = parser.parse_args()
    if args.runs < 1 or args.changes < 1 or args.fps_seconds < 1:
        parser.error("counts must be positive")

    with open(STILL_PAGE_FILE, "rb") as f:
        Pages.pages["/still"] = f.read()
    Pages.pages["/anim"] = program_page(args.build, os.path.join(args.build, "bin", "bench_pixels.exe"),
                                        "--print-animation-page")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    print("load average at start: %.2f %.2f %.2f" % os.getloadavg(), flush=True)

    samples = {}
    for run in range(args.runs):
        folder = tempfile.mkdtemp(prefix="bench-pixels-")
        png, jpeg, engine_fps = engine_alone(base, folder, args.fps_seconds)
        ours = run_ours(args, base, png, jpeg)
        ours["engine_fps"] = engine_fps if engine_fps is not None else -1
        print(f"run {run + 1}: " + ", ".join(f"{k} {v:g}" for k, v in sorted(ours.items())),
              flush=True)
        for key, value in ours.items():
            if value is not None and value >= 0:
                samples.setdefault(key, []).append(value)
        if args.keep:
            print(f"pictures of run {run + 1} in {folder}")
        else:
            shutil.rmtree(folder, ignore_errors=True)
    server.shutdown()

    def median(key):
        values = samples.get(key, [])
        return statistics.median(values) if len(values) == args.runs else None

    def fmt(value, digits=1):
        return "n/a" if value is None else f"{value:.{digits}f}"

    def judge(ok):
        return "ok" if ok else "MISSED"

    psnr_low = min(samples["psnr_window"]) if len(samples.get("psnr_window", [])) == args.runs else None
    settle = median("change_to_exact_ms")
    first, exact = median("first_picture_ms"), median("exact_picture_ms")
    fps, engine_fps = median("fps"), median("engine_fps")
    fps_low = min(samples["fps"]) if len(samples.get("fps", [])) == args.runs else None
    rows = [
        ("window PSNR against the engine's rendering, lowest run (dB; 99 = identical)",
         fmt(psnr_low), ">= 45", judge(psnr_low is not None and psnr_low >= 45)),
        ("JPEG picture PSNR against it, median (dB, baseline)", fmt(median("psnr_jpeg")), "", ""),
        ("order to the change's first picture, median (ms, baseline)", fmt(first), "", ""),
        ("order to the exact picture, median (ms)", fmt(exact), "", ""),
        ("ratio exact/first picture", fmt(exact / first if exact and first else None, 2), "", ""),
        ("first picture to exact picture, median (ms)", fmt(settle), "<= 150",
         judge(settle is not None and settle <= 150)),
        ("first picture to exact picture, worst change (ms)",
         fmt(max(samples["change_to_exact_max_ms"]) if samples.get("change_to_exact_max_ms") else None),
         "", ""),
        ("painted frames per second during animation, median", fmt(fps), "", ""),
        ("frames per second, engine alone, median", fmt(engine_fps), "", ""),
        ("frame rate ratio ours/engine", fmt(fps / engine_fps if fps and engine_fps else None, 2), "", ""),
        ("painted frames per second, lowest run", fmt(fps_low), ">= 58",
         judge(fps_low is not None and fps_low >= 58)),
    ]
    print("load average at end: %.2f %.2f %.2f" % os.getloadavg())
    for name, value, goal, verdict in rows:
        print(f"{name:<80} {value:>8} {goal:>8} {verdict}")
    needed = ("psnr_window", "psnr_jpeg", "change_to_exact_ms", "fps", "engine_fps")
    return 0 if all(samples.get(k) for k in needed) else 1


if __name__ == "__main__":
    sys.exit(main())
