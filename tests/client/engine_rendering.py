#!/usr/bin/env python3
"""The engine's own rendering of a page, as a PNG file: Debian's Chromium,
headless, in the process mode and language the runtime runs it in (one
process: text is rasterised differently there), the viewport set through
its DevTools protocol on a pipe, captured once the page has loaded.

    engine_rendering.py URL WIDTH HEIGHT OUT.png PROFILE_DIR

Exits 0 when the file is written."""
import base64
import json
import os
import select
import subprocess
import sys
import time

ENGINE = "/usr/lib/chromium/chromium"


def main():
    url, width, height, out, profile = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    to_engine_r, to_engine_w = os.pipe()
    from_engine_r, from_engine_w = os.pipe()

    def descriptors():
        os.dup2(to_engine_r, 3)
        os.dup2(from_engine_w, 4)

    engine = subprocess.Popen(
        [ENGINE, "--headless", "--no-sandbox", "--disable-gpu", "--single-process", "--no-first-run",
         "--remote-debugging-pipe", "--lang=zh-CN", "--accept-lang=zh-CN",
         f"--user-data-dir={profile}", "about:blank"],
        preexec_fn=descriptors, pass_fds=(3, 4), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(to_engine_r)
    os.close(from_engine_w)
    deadline = time.monotonic() + 90
    pending = b""
    next_id = [0]
    events = []

    def send(method, params=None, session=None):
        next_id[0] += 1
        message = {"id": next_id[0], "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(to_engine_w, json.dumps(message).encode() + b"\0")
        return next_id[0]

    def receive():
        nonlocal pending
        while b"\0" not in pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([from_engine_r], [], [], left)[0]:
                raise TimeoutError("the engine did not answer")
            chunk = os.read(from_engine_r, 1 << 20)
            if not chunk:
                raise EOFError("the engine ended")
            pending += chunk
        message, pending = pending.split(b"\0", 1)
        return json.loads(message)

    def call(method, params=None, session=None):
        wanted = send(method, params, session)
        while True:
            message = receive()
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            events.append(message)

    try:
        targets = call("Target.getTargets")["targetInfos"]
        page = next(t["targetId"] for t in targets if t["type"] == "page")
        session = call("Target.attachToTarget", {"targetId": page, "flatten": True})["sessionId"]
        call("Page.enable", session=session)
        call("Emulation.setDeviceMetricsOverride",
             {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}, session)
        call("Page.navigate", {"url": url}, session)
        while not any(e.get("method") == "Page.loadEventFired" for e in events):
            events.append(receive())
        time.sleep(1)  # past the frames after the load event
        shot = call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": False}, session)
        with open(out, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        return 0
    finally:
        engine.kill()
        engine.wait()


if __name__ == "__main__":
    sys.exit(main())
