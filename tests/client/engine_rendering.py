#!/usr/bin/env python3
"""The engine's own rendering of a page, as a PNG file: Debian's Chromium,
headless, in the process mode and language the runtime runs it in (one
process: text is rasterised differently there), the viewport set through
its DevTools protocol on a pipe, captured once the page has loaded.

    engine_rendering.py URL WIDTH HEIGHT OUT.png PROFILE_DIR

Exits 0 when the file is written."""
import base64
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from engine_pipe import runtime_mode_engine  # noqa: E402


def main():
    url, width, height, out, profile = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    engine = runtime_mode_engine(profile)
    try:
        targets = engine.call("Target.getTargets")["targetInfos"]
        page = next(t["targetId"] for t in targets if t["type"] == "page")
        session = engine.call("Target.attachToTarget", {"targetId": page, "flatten": True})["sessionId"]
        engine.call("Page.enable", session=session)
        engine.call("Emulation.setDeviceMetricsOverride",
                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}, session)
        engine.call("Page.navigate", {"url": url}, session)
        engine.wait_for("Page.loadEventFired", 90)
        time.sleep(1)  # past the frames after the load event
        shot = engine.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": False},
                           session)
        with open(out, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        return 0
    finally:
        engine.close()


if __name__ == "__main__":
    sys.exit(main())
