#!/usr/bin/env python3
"""Extraction benchmark of the installer.

Builds a payload shaped like the shipped one (79 entries, two folders, about
200 MB uncompressed, the largest entry about 84 MB, mixed compressibility),
then, in each run, unpacks it into an empty folder twice: with the
installer's own extraction stage (bench_extract.exe under Wine) and with
Info-ZIP unzip (natively, on the same archive, into another empty folder).
Reports the median time ratio ours/unzip and our peak memory against the
goals: ratio <= 1.1; peak <= payload + largest entry + 64 MB.

    tools/bench-install.py --build build/x86_64 [--runs 5]
"""
import argparse
import filecmp
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import time
import zipfile

MB = 1024 * 1024
LOCALES = ("am ar bg bn ca cs da de el en-GB en-US es-419 es et fa fi fil fr gu he hi hr hu id "
           "it ja kn ko lt lv ml mr ms nb nl pl pt-BR pt-PT ro ru sk sl sr sv sw ta te th tr uk "
           "vi zh-CN zh-TW").split()
LARGEST = 84296192


def layout():
    """(name, size, share of incompressible bytes) in archive order."""
    top = [
        ("cef_sandbox.lib", 50 * MB, 0.35), ("chrome_elf.dll", 640 * 1024, 0.6),
        ("d3dcompiler_43.dll", 2100 * 1024, 0.6), ("d3dcompiler_47.dll", 4300 * 1024, 0.6),
        ("devtools_resources.pak", 5 * MB, 0.5), ("skinui license.txt", 1200, 0.0),
        ("icudtl.dat", 10 * MB, 0.4), ("libcef.dll", LARGEST, 0.55),
        ("libcef.lib", 900 * 1024, 0.2), ("libEGL.dll", 110 * 1024, 0.6),
        ("libGLESv2.dll", 3600 * 1024, 0.6), ("Loader.exe", 900 * 1024, 0.6),
        ("natives_blob.bin", 80 * 1024, 0.3), ("Korvac.exe", 1500 * 1024, 0.6),
        ("Korvacuninstall.exe", 1200 * 1024, 0.6), ("snapshot_blob.bin", 300 * 1024, 0.7),
        ("v8_context_snapshot.bin", 650 * 1024, 0.7), ("widevinecdmadapter.dll", 300 * 1024, 0.6),
    ]
    entries = [(n, s, r) for n, s, r in top]
    entries.append(("locales/", None, 0))
    rnd = random.Random(79)
    for name in LOCALES:
        entries.append((f"locales/{name}.pak", rnd.randint(280, 620) * 1024, 0.3))
    entries.append(("swiftshader/", None, 0))
    entries.append(("swiftshader/libEGL.dll", 120 * 1024, 0.6))
    entries.append(("swiftshader/libGLESv2.dll", 3 * MB, 0.6))
    for name, size in (("cef.pak", 3 * MB), ("cef_100_percent.pak", 700 * 1024),
                       ("cef_200_percent.pak", 800 * 1024), ("cef_extensions.pak", 1700 * 1024)):
        entries.append((name, size, 0.5))
    return entries


def content(size, noise, seed):
    """Blocks of random bytes among text-like, compressible ones."""
    rnd = random.Random(seed)
    words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz_0123456789") for _ in range(rnd.randint(3, 12)))
             for _ in range(400)]
    text = b" ".join(rnd.choice(words) for _ in range(12000))
    out = bytearray()
    while len(out) < size:
        block = min(64 * 1024, size - len(out))
        if rnd.random() < noise:
            out += os.urandom(block)
        else:
            start = rnd.randrange(0, len(text) - block) if len(text) > block else 0
            out += (text * (block // len(text) + 1))[start:start + block] if block > len(text) else text[start:start + block]
    return bytes(out[:size])


def build_payload(path):
    stamp = path + ".done"
    if os.path.exists(stamp):
        return
    print(f"building the benchmark payload {path} ...", flush=True)
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for i, (name, size, noise) in enumerate(layout()):
            if size is None:
                archive.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), b"",
                                 compress_type=zipfile.ZIP_STORED)
            else:
                archive.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), content(size, noise, i),
                                 compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(path + ".part", path)
    open(stamp, "w").close()


def run_measured(command, env=None):
    """Runs command in a child Python so that its peak RSS is its own."""
    probe = ("import resource,subprocess,sys,time;t=time.perf_counter();"
             "r=subprocess.run(sys.argv[1:],stdout=subprocess.PIPE,stderr=subprocess.STDOUT);"
             "w=time.perf_counter()-t;"
             "print('WALL=%f MAXRSS_KB=%d RC=%d'%(w,resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss,r.returncode));"
             "sys.stdout.write(r.stdout.decode(errors='replace'))")
    out = subprocess.run([sys.executable, "-c", probe] + command, env=env, check=True,
                         stdout=subprocess.PIPE).stdout.decode()
    first, rest = out.split("\n", 1)
    fields = dict(f.split("=") for f in first.split())
    if fields["RC"] != "0":
        sys.exit(f"{command[0]} failed:\n{rest}")
    return float(fields["WALL"]), int(fields["MAXRSS_KB"]) * 1024, rest


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    parser.add_argument("--build", default="build/x86_64")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    build = os.path.abspath(args.build)
    work = os.path.join(build, "bench-install")
    os.makedirs(work, exist_ok=True)
    archive = os.path.join(work, "payload.zip")
    build_payload(archive)
    with zipfile.ZipFile(archive) as z:
        infos = z.infolist()
    total = sum(i.file_size for i in infos)
    largest = max(i.file_size for i in infos)
    folders = sum(1 for i in infos if i.filename.endswith("/"))
    print(f"payload: {len(infos)} entries, {folders} folders, {total} bytes uncompressed, "
          f"largest entry {largest} bytes, archive {os.path.getsize(archive)} bytes")

    wine_run = [os.path.join(root, "cmake", "wine-run"), "--prefix", os.path.join(build, "wine", "prefix"), "--"]
    bench = os.path.join(build, "bin", "bench_extract.exe")
    env = dict(os.environ, WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
    ours_dir, unzip_dir = os.path.join(work, "ours"), os.path.join(work, "unzip")
    windows = lambda p: "Z:" + p.replace("/", "\\")
    subprocess.run(wine_run + ["cmd", "/c", "exit"], env=env, check=True)  # warm the server

    ratios, ours_times, unzip_times, peaks_ws, peaks_rss, walls = [], [], [], [], [], []
    for run in range(args.runs):
        for d in (ours_dir, unzip_dir):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        # Alternate who goes first, so that neither always meets the other's
        # write-back.
        def run_ours():
            return run_measured(wine_run + [bench, windows(archive), windows(ours_dir) + "\\"], env)
        def run_unzip():
            return run_measured(["unzip", "-q", "-o", archive, "-d", unzip_dir])
        if run % 2 == 0:
            wall, rss, out = run_ours()
            unzip_wall, unzip_rss, _ = run_unzip()
        else:
            unzip_wall, unzip_rss, _ = run_unzip()
            wall, rss, out = run_ours()
        fields = dict(f.split("=") for f in out.split())
        ours = float(fields["seconds"])
        ratios.append(ours / unzip_wall)
        ours_times.append(ours)
        unzip_times.append(unzip_wall)
        peaks_ws.append(int(fields["peak_working_set"]))
        peaks_rss.append(rss)
        walls.append(wall)
        print(f"run {run + 1}: ours {ours:.3f} s (whole Wine process {wall:.3f} s), unzip {unzip_wall:.3f} s, "
              f"ratio {ours / unzip_wall:.3f}; our peak working set {int(fields['peak_working_set']) // MB} MB "
              f"(Linux max RSS of the Wine process {rss // MB} MB; unzip {unzip_rss // MB} MB)", flush=True)

    # Same files, same bytes.
    mismatch = filecmp.dircmp(ours_dir, unzip_dir)
    def differs(c):
        return bool(c.left_only or c.right_only or c.diff_files or
                    filecmp.cmpfiles(c.left, c.right, c.common_files, shallow=False)[1] or
                    any(differs(s) for s in c.subdirs.values()))
    same = not differs(mismatch)
    budget = total + largest + 64 * MB
    ratio = statistics.median(ratios)
    peak = max(peaks_ws)
    print()
    print(f"median ratio ours/unzip: {ratio:.3f} (goal <= 1.1: {'met' if ratio <= 1.1 else 'NOT met'})")
    print(f"median times: ours {statistics.median(ours_times):.3f} s, unzip {statistics.median(unzip_times):.3f} s")
    print(f"our peak working set: {peak} bytes ({peak // MB} MB); Linux max RSS of the Wine process "
          f"{max(peaks_rss) // MB} MB; budget {budget // MB} MB: {'met' if max(peak, max(peaks_rss)) <= budget else 'NOT met'}")
    print(f"unpacked trees identical: {same}")
    print("note: ours runs under 64-bit Wine (time measured inside the process, Wine start-up "
          "excluded); unzip runs natively on Linux.")
    for d in (ours_dir, unzip_dir):
        shutil.rmtree(d, ignore_errors=True)
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
