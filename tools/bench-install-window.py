#!/usr/bin/env python3
"""The interactive installer's benchmark (README "Benchmarks"), under Wine in
a prefix and display of its own.

1. Banner: the real Korvacinstall.exe on its first step, where the banner
   steps 10 times a second, left alone for --banner-seconds; the CPU time of
   its process (and of the X server that shows it) over that wall time, as a
   share of one core and per banner step. The same is measured for
   Korvacinstall_still.exe, the same window whose banner never steps (what
   Wine costs a waiting window), so that the step's own cost beyond the idle
   window is shown as well; both as the window starts and with the folder
   panel open over the banner. Goal: a step under 1 ms of CPU, so under 1 %
   of one core.
2. Installation: Korvacinstall_probe.exe (the installer's code; its payload
   is smaller and its client a probe that ends at once) installs --runs
   times silently and --runs times through its window driven by xdotool as a
   user does, alternating, each into a fresh folder. Both are timed by the
   installer's own log, from the worker's start ("installing into") to the
   desktop shortcut, the last step both modes share. Goal: the interactive
   median within 10 % of the silent one.
"""
import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
from datetime import datetime

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE_RUN = os.path.join(ROOT, "cmake", "wine-run")
TITLE = "^Korvaria安装程序$"


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "x86_64"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--banner-seconds", type=float, default=20.0)
    parser.add_argument("--banner-runs", type=int, default=1)
    parser.add_argument("--banner-only", action="store_true")
    return parser.parse_args()


class Prefix:
    def __init__(self, build):
        self.state = os.path.join(os.path.abspath(build), "bench-install-window")
        self.prefix = os.path.join(self.state, "prefix")
        self.bin = os.path.join(os.path.abspath(build), "bin")
        self.env = dict(os.environ, KORVAC_XVFB="1",
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
        self.env.pop("INSTALLPATH", None)
        self.env.pop("CALLPROCESSID", None)

    def run(self, program, *arguments, env=None, background=False):
        command = [WINE_RUN, "--prefix", self.prefix, "--", program, *arguments]
        if background:
            return subprocess.Popen(command, env=env or self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        return subprocess.run(command, env=env or self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, check=False).returncode

    def display(self):
        with open(os.path.join(self.state, "display")) as f:
            return f.read().strip()

    def xdotool(self, *arguments):
        env = dict(os.environ, DISPLAY=self.display())
        result = subprocess.run(["xdotool", *arguments], env=env, capture_output=True, text=True)
        return result.stdout.strip()

    def drive_d(self):
        return os.path.join(self.state, "drive_d")

    def log_text(self):
        for path in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "Temp",
                                           "Korvacinstall.log")):
            with open(path, "rb") as f:
                return f.read().decode("gbk", "replace")
        return ""

    def stop(self):
        subprocess.run([WINE_RUN, "--prefix", self.prefix, "--stop"], check=False)


def wait_for_window(prefix, timeout=120):
    deadline = time.time() + timeout
    while time.time() < deadline:
        window = prefix.xdotool("search", "--name", TITLE)
        if window:
            time.sleep(1.5)  # its first paints
            return window.split()[-1]
        time.sleep(0.2)
    raise RuntimeError("the installer window did not show")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure_window(prefix, program, seconds, panel):
    """CPU seconds of the installer's process and of the X server over
    `seconds` of wall time, the window left alone on its first step, with
    the folder panel open when `panel` is set."""
    process = prefix.run(os.path.join(prefix.bin, program), background=True)
    try:
        window = wait_for_window(prefix)
        if panel:
            prefix.xdotool("mousemove", "--window", window, "329", "379", "click", "1")  # "自定义安装"
        # The pointer off every control: no hover picture, no tooltip.
        prefix.xdotool("mousemove", "--window", window, "270", "40")
        time.sleep(1)
        pid = int(prefix.xdotool("getwindowpid", window))
        with open(os.path.join(prefix.state, "xvfb.pid")) as f:
            xvfb = int(f.read().strip())
        start_wall = time.monotonic()
        start_cpu, start_x = cpu_seconds(pid), cpu_seconds(xvfb)
        time.sleep(seconds)
        wall = time.monotonic() - start_wall
        cpu, x = cpu_seconds(pid) - start_cpu, cpu_seconds(xvfb) - start_x
        prefix.xdotool("mousemove", "--window", window, "60", "379", "click", "1")
        time.sleep(0.3)
        prefix.xdotool("key", "Escape")
        process.wait(timeout=30)
        return wall, cpu, x
    finally:
        if process.poll() is None:
            process.kill()


def measure_banner(prefix, seconds, runs):
    """The banner's cost in the real window, in both states of its first step:
    the installer as it starts, and with the folder panel open over the
    banner. Each state is measured with the banner (Korvacinstall.exe) and
    without it (Korvacinstall_still.exe, the same window whose banner never
    steps), alternating, `runs` times; the medians are reported."""
    for panel in (False, True):
        name = "folder panel open" if panel else "as the window starts"
        banner, still = [], []
        for run in range(runs):
            order = [("Korvacinstall.exe", banner), ("Korvacinstall_still.exe", still)]
            if run % 2:
                order.reverse()
            for program, results in order:
                results.append(measure_window(prefix, program, seconds, panel))

        def share(results, index):
            return statistics.median(r[index] / r[0] for r in results)

        steps_per_second = 10
        total, idle = share(banner, 1), share(still, 1)
        x_total, x_idle = share(banner, 2), share(still, 2)
        print(f"banner, real window, {name} (median of {runs} x {seconds:.0f} s each):")
        print(f"  installer process with the banner: {100 * total:.2f} % of one core = "
              f"{1000 * total / steps_per_second:.2f} ms per step, all included (goal: under 1 % / 1 ms)")
        print(f"  the same window, banner still:     {100 * idle:.2f} % of one core (Wine's idle cost)")
        print(f"  the banner step beyond the idle window: {1000 * (total - idle) / steps_per_second:.2f} ms "
              f"per step = {100 * (total - idle):.2f} % of one core")
        print(f"  X server showing it: {100 * x_total:.2f} % of one core with the banner, "
              f"{100 * x_idle:.2f} % still")


STAMP = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})  (.*)$")


MARKS = (("stage 2", "unpack"), ("stage 3", "register"), ("desktop shortcut", "shortcut"))


def install_span(log):
    """Seconds from "installing into" to the desktop shortcut, by the log,
    and when the unpacking, the registration and the shortcut began."""
    start = None
    marks = {}
    for line in log.splitlines():
        match = STAMP.match(line.strip())
        if not match:
            continue
        when = datetime.strptime(match.group(1), "%Y-%m-%d %H:%M:%S.%f")
        text = match.group(2)
        if text.startswith("installing into"):
            start, marks = when, {}
        elif start is not None:
            for prefix, name in MARKS:
                if text.startswith(prefix) and name not in marks:
                    marks[name] = (when - start).total_seconds()
    if start is None or "shortcut" not in marks:
        raise RuntimeError("the log has no complete installation:\n" + log)
    return marks["shortcut"], marks


def install_silent(prefix, folder):
    env = dict(prefix.env, INSTALLPATH=folder)
    prefix.run(os.path.join(prefix.bin, "Korvacinstall_probe.exe"), "silence", env=env)
    return install_span(prefix.log_text())


def install_interactive(prefix, folder):
    process = prefix.run(os.path.join(prefix.bin, "Korvacinstall_probe.exe"), background=True)
    try:
        window = wait_for_window(prefix)

        def click(x, y):
            prefix.xdotool("mousemove", "--window", window, str(x), str(y))
            time.sleep(0.3)
            prefix.xdotool("click", "1")
            time.sleep(0.5)

        click(329, 379)  # "自定义安装"
        click(458, 166)  # the folder box
        prefix.xdotool("key", "--delay", "2", "--repeat", "100", "--repeat-delay", "2", "BackSpace")
        prefix.xdotool("type", "--delay", "15", folder)
        click(60, 134)   # off the box
        click(457, 379)  # "开始安装"
        deadline = time.time() + 120
        while "desktop shortcut" not in prefix.log_text() and time.time() < deadline:
            time.sleep(0.2)
        click(60, 379)
        prefix.xdotool("key", "Escape")
        process.wait(timeout=30)
        return install_span(prefix.log_text())
    finally:
        if process.poll() is None:
            process.kill()


def main():
    args = parse_args()
    prefix = Prefix(args.build)
    print(f"load average: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    try:
        prefix.run("cmd", "/c", "exit")  # makes the prefix and its display
        measure_banner(prefix, args.banner_seconds, args.banner_runs)

        if args.banner_only:
            return 0
        silent, window = [], []
        bench = os.path.join(prefix.drive_d(), "bench")
        for run in range(args.runs):
            shutil.rmtree(bench, ignore_errors=True)
            os.makedirs(bench)
            order = [("silent", silent), ("window", window)]
            if run % 2:
                order.reverse()
            for mode, times in order:
                folder = f"D:\\bench\\{mode}-{run}\\Korvac\\"
                span, marks = (install_silent if mode == "silent" else install_interactive)(
                    prefix, folder)
                times.append(span)
                # Both installations start the probe client, which writes
                # its mark beside itself: wait for it, so that the next
                # run's clean-up does not race with its writing.
                mark = os.path.join(bench, f"{mode}-{run}", "Korvac", "launched.txt")
                deadline = time.time() + 30
                while not os.path.exists(mark) and time.time() < deadline:
                    time.sleep(0.1)
                steps = ", ".join(f"{name} at {at:.3f}" for name, at in marks.items())
                print(f"  run {run + 1} {mode}: {span:.3f} s ({steps})")
        shutil.rmtree(bench, ignore_errors=True)
        ratio = statistics.median(window) / statistics.median(silent)
        print(f"installation, worker start to desktop shortcut, median of {args.runs}: "
              f"silent {statistics.median(silent):.3f} s, window {statistics.median(window):.3f} s, "
              f"ratio window/silent {ratio:.2f} (goal: at most 1.10)")
    finally:
        prefix.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
