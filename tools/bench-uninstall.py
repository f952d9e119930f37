#!/usr/bin/env python3
"""Uninstallation benchmark.

Lays out a realistic installation on the test prefix's D: drive: the payload
tree of the shipped layout (the installer benchmark's 79 entries, about
200 MB) plus a client profile under browserCache with thousands of small
files in nested folders, as a browser leaves them. In each run two identical
copies are made; under Wine, in one helper process, one copy is removed by
the uninstaller's worker (its own program, worker thread, byte progress
posted to a window and taken from its queue) and the other by
cmd /c rd /s /q, in alternating order. Reports the median time ratio
ours/rd against the goal: at most 1.5.

    tools/bench-uninstall.py --build build/x86_64 [--runs 5] [--profile-files 6000]
"""
import argparse
import os
import random
import runpy
import shutil
import statistics
import subprocess
import sys

GOAL = 1.5


def install_layout():
    # The installer benchmark's payload shape, so both measure the same tree.
    path = os.path.join(os.path.dirname(__file__), "bench-install.py")
    return runpy.run_path(path)["layout"]()


def write(path, size, block):
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n


def make_tree(folder, profile_files):
    rnd = random.Random(13)
    block = os.urandom(1 << 20)
    os.makedirs(folder)
    total_files = 0
    for name, size, _ in install_layout():
        path = os.path.join(folder, *name.rstrip("/").split("/"))
        if size is None:
            os.makedirs(path, exist_ok=True)
        else:
            write(path, size, block)
            total_files += 1
    os.makedirs(os.path.join(folder, "update"))
    write(os.path.join(folder, "update", "upgrade.ini"), 0, block)
    # A browser profile: a disk cache of many small entries, code cache,
    # IndexedDB and local storage, a few levels deep.
    cache = os.path.join(folder, "browserCache")
    groups = [("Cache/Cache_Data", 0.6), ("Code Cache/js", 0.2), ("Code Cache/wasm", 0.05),
              ("IndexedDB/https_kr.halvorn.cn_0.indexeddb.leveldb", 0.05),
              ("Local Storage/leveldb", 0.02), ("Service Worker/CacheStorage", 0.08)]
    for group, share in groups:
        count = max(1, int(profile_files * share))
        for i in range(count):
            sub = os.path.join(cache, *group.split("/"), "%02x" % (i % 16))
            os.makedirs(sub, exist_ok=True)
            write(os.path.join(sub, "f_%06x" % i), rnd.randint(200, 24 * 1024), block)
            total_files += 1
    write(os.path.join(cache, "Korvac_log.txt"), 40 * 1024, block)
    return total_files + 2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/x86_64")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--profile-files", type=int, default=6000)
    args = parser.parse_args()
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    build = os.path.abspath(args.build)
    prefix = os.path.join(build, "wine", "prefix")
    wine_run = [os.path.join(root, "cmake", "wine-run"), "--prefix", prefix, "--"]
    helper = os.path.join(build, "bin", "bench_uninstall.exe")
    subprocess.run(wine_run + ["cmd", "/c", "exit"], check=True)  # warm the server, make D:
    drive_d = os.path.join(build, "wine", "drive_d")
    work = os.path.join(drive_d, "bench-uninstall")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    ratios, ours_ms, rd_ms = [], [], []
    files = 0
    for run in range(args.runs):
        a, b = os.path.join(work, "ours%d" % run), os.path.join(work, "rd%d" % run)
        files = make_tree(a, args.profile_files)
        make_tree(b, args.profile_files)
        subprocess.run(["sync"])
        order = [("ours", "D:\\bench-uninstall\\ours%d" % run), ("rd", "D:\\bench-uninstall\\rd%d" % run)]
        if run % 2:
            order.reverse()
        command = wine_run + [helper] + [x for pair in order for x in pair]
        out = subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout.decode()
        times = {}
        for line in out.split("\n"):
            parts = line.split()
            if len(parts) >= 2:
                times[parts[0]] = float(parts[1])
                if len(parts) > 2 or float(parts[1]) < 0:
                    print("run %d: %s did not remove its tree: %s" % (run, parts[0], line))
                    return 2
        ours_ms.append(times["ours"])
        rd_ms.append(times["rd"])
        ratios.append(times["ours"] / times["rd"])
        print("run %d: ours %.0f ms, rd %.0f ms, ratio %.2f" % (run, times["ours"], times["rd"], ratios[-1]))
    shutil.rmtree(work, ignore_errors=True)
    ratio = statistics.median(ratios)
    print("tree: %d files; median ours %.0f ms, rd /s /q %.0f ms" %
          (files, statistics.median(ours_ms), statistics.median(rd_ms)))
    print("median ratio ours/rd %.2f (goal <= %.1f): %s" % (ratio, GOAL, "met" if ratio <= GOAL else "MISSED"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
