#!/usr/bin/env python3
"""Checks the skins' pictures: draws them twice with make_artwork.py and
compares the runs byte for byte, checks every picture against the size and
format in which the skins use it, checks that what must be told apart can be
told apart, and checks every picture reference of the skin documents found in
installer/res and uninstaller/res against the pictures.

Usage: check_artwork.py WORKDIR SOURCEDIR
"""
import glob
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

from PIL import Image, ImageChops, ImageSequence, ImageStat

# What the skins draw, by program and id: format, size, and the parts that
# they cut from a sprite (left, top, right, bottom).
BUTTON_111 = [(0, 40 * i, 148, 40 * (i + 1)) for i in range(4)]   # 148 x 40 buttons
BUTTON_103 = [(0, 39 * i, 119, 39 * (i + 1)) for i in range(4)]   # 119 x 39 buttons
CHECK_120 = [(0, 0, 27, 19), (27, 0, 54, 19), (0, 19, 27, 38), (27, 19, 54, 38)]  # 27 x 19 box
FRAME_120 = (60, 0, 364, 34)
# The sprites: a skin must cut one of these parts, or it draws half of one
# state and half of the next, or all of them squeezed into one control.
SPRITES = {("installer", 111): BUTTON_111, ("uninstaller", 103): BUTTON_103,
           ("uninstaller", 120): CHECK_120 + [FRAME_120]}
EXPECTED = {
    "installer": {
        110: ("PNG", (541, 402), []),          # root background, the whole window
        111: ("PNG", (148, 160), BUTTON_111),  # installNowBtn and finishBtn
        115: ("PNG", (40, 30), []),            # explorer: normal
        116: ("PNG", (40, 30), []),            # hot
        117: ("PNG", (40, 30), []),            # pushed
        118: ("PNG", (40, 30), []),            # disabled
        119: ("PNG", (518, 109), []),          # browsedirbg, (15,112)-(533,221)
        121: ("PNG", (538, 16), []),           # progressbg track
        122: ("PNG", (541, 355), []),          # banner in "wheel", 355 high
        123: ("PNG", (538, 11), []),           # progress fore
        137: ("PNG", (541, 355), []),          # the other banner
    },
    "uninstaller": {
        101: ("PNG", (541, 402), []),          # the root layout: the whole client area
        103: ("PNG", (119, 156), BUTTON_103),  # the 119 x 39 buttons
        107: ("PNG", (538, 16), []),           # progress track
        108: ("PNG", (538, 11), []),           # progress fore
        109: ("PNG", (204, 74), []),           # picture label of steps 3 and 4
        110: ("GIF", (100, 56), []),           # ButtonGif at (101,123), 100 x 56
        120: ("PNG", (364, 38), CHECK_120 + [FRAME_120]),  # check box "ask", text frame
        121: ("PNG", (285, 351), []),          # picture label (0,0)-(285,351)
    },
}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def mean_difference(a, b):
    """Mean absolute difference of two same-sized RGBA pictures, in levels."""
    diff = ImageChops.difference(a.convert("RGBA"), b.convert("RGBA"))
    return sum(ImageStat.Stat(diff).mean) / 4


def make(outs, source):
    """Runs the script once into each folder of `outs`, all at once."""
    runs = [subprocess.Popen([sys.executable, os.path.join(source, "tools", "make_artwork.py"), out])
            for out in outs]
    if any(run.wait() for run in runs):
        sys.exit("make_artwork.py failed")


def read_fragment(out, program):
    """{id: path} from the program's resource-script fragment."""
    entries = {}
    with open(os.path.join(out, program + "_artwork.rc"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*(\d+)\s+PNG\s+"([^"]+)"\s*$', line)
            if m:
                check(int(m.group(1)) not in entries, "%s: id %s listed twice" % (program, m.group(1)))
                entries[int(m.group(1))] = m.group(2)
            else:
                check(line.startswith("//") or not line.strip(), "%s fragment: odd line %r" % (program, line))
    return entries


def check_pictures(out):
    pictures = {}
    for program, table in EXPECTED.items():
        listed = read_fragment(out, program)
        check(sorted(listed) == sorted(table),
              "%s: fragment lists %s, the skin uses %s" % (program, sorted(listed), sorted(table)))
        for rid, (fmt, size, parts) in table.items():
            path = listed.get(rid)
            if not path or not check(os.path.isfile(path), "%s %d: %s missing" % (program, rid, path)):
                continue
            img = Image.open(path)
            pictures[(program, rid)] = img
            check(img.format == fmt, "%s %d: %s, expected %s" % (program, rid, img.format, fmt))
            check(img.size == size, "%s %d: %s, expected %s" % (program, rid, img.size, size))
            for l, t, r, b in parts:
                check(r <= img.width and b <= img.height,
                      "%s %d: part %s lies outside %s" % (program, rid, (l, t, r, b), img.size))
    return pictures


def check_gif(path_img):
    img = path_img
    with open(img.filename, "rb") as f:
        check(f.read(6) == b"GIF89a", "uninstaller 110: not GIF89a")
    frames = [f.convert("RGB") for f in ImageSequence.Iterator(img)]
    check(len(frames) >= 4, "uninstaller 110: %d frames, an animation needs more" % len(frames))
    check(all(f.size == (100, 56) for f in frames), "uninstaller 110: a frame is not 100 x 56")
    delays = [f.info.get("duration", 0) for f in ImageSequence.Iterator(img)]
    check(all(d >= 20 for d in delays), "uninstaller 110: frame delays %s" % delays)
    check(any(mean_difference(frames[0], f) > 0.2 for f in frames[1:]),
          "uninstaller 110: the frames do not move")
    return frames


def check_design(p):
    """What a user must be able to tell apart, and what must stay still."""
    for (program, rid), cells in (((("installer", 111)), BUTTON_111), (("uninstaller", 103), BUTTON_103),
                                  (("uninstaller", 120), CHECK_120)):
        img = p.get((program, rid))
        if not img:
            continue
        crops = [img.convert("RGBA").crop(c) for c in cells]
        for i in range(len(crops)):
            for j in range(i + 1, len(crops)):
                check(mean_difference(crops[i], crops[j]) > 1.5,
                      "%s %d: states %d and %d look alike" % (program, rid, i, j))
    states = [p.get(("installer", rid)) for rid in (115, 116, 117, 118)]
    if all(states):
        for i in range(4):
            for j in range(i + 1, 4):
                check(mean_difference(states[i], states[j]) > 1.5,
                      "installer %d and %d look alike" % (115 + i, 115 + j))
    # The banners cross-fade over the window background: the caption band
    # with the product's name must be the same in all three, the middle not.
    bg, b1, b2 = (p.get(("installer", rid)) for rid in (110, 122, 137))
    if bg and b1 and b2:
        band = (0, 0, 541, 80)
        for rid, b in ((122, b1), (137, b2)):
            check(mean_difference(bg.crop(band), b.crop(band)) < 0.5,
                  "installer %d: its caption band differs from 110's" % rid)
        check(mean_difference(b1.crop((0, 100, 541, 330)), b2.crop((0, 100, 541, 330))) > 6,
              "installer 122 and 137 look alike")
    # The fore pictures are solid where the bar shows.
    for program, rid in (("installer", 123), ("uninstaller", 108)):
        img = p.get((program, rid))
        if img:
            alpha = img.convert("RGBA").getchannel("A").crop((8, 0, 538, 11))
            check(alpha.getextrema() == (255, 255), "%s %d: the bar is not solid" % (program, rid))
    # The animation sits on 121 without a visible edge.
    side, gif = p.get(("uninstaller", 121)), p.get(("uninstaller", 110))
    if side and gif:
        frames = check_gif(gif)
        spot = side.convert("RGB").crop((101, 123, 201, 179))
        for i, f in enumerate(frames):
            corners = [(0, 0), (99, 0), (0, 55), (99, 55)]
            seen = [(f.getpixel(c), spot.getpixel(c)) for c in corners]
            check(all(a == b for a, b in seen),
                  "uninstaller 110 frame %d: corners %s on 121's %s" % (i, [a for a, _ in seen], [b for _, b in seen]))


IMAGE_ITEM = re.compile(r"\s*(\w+)\s*=\s*'([^']*)'")


def image_items(value):
    return dict(IMAGE_ITEM.findall(value))


def check_skins(source, pictures):
    """Every res='N' of a skin names a picture of its program, and every
    source rectangle lies inside that picture."""
    for program in EXPECTED:
        for path in sorted(glob.glob(os.path.join(source, program, "res", "*.xml"))):
            root = ET.parse(path).getroot()
            for element in root.iter():
                for name, value in element.attrib.items():
                    items = image_items(value)
                    # The window's shadow picture is only stored, never drawn,
                    # and the uninstaller holds none.
                    if "res" not in items or "shadow" in name.lower():
                        continue
                    where = "%s: <%s %s=\"%s\">" % (os.path.relpath(path, source), element.tag, name, value)
                    if not check(items["res"].isdigit() and (program, int(items["res"])) in pictures,
                                 where + ": no such picture"):
                        continue
                    img = pictures[(program, int(items["res"]))]
                    if name == "NormalGifFile":
                        check(img.format == "GIF", where + ": not a GIF")
                    part = None
                    if "source" in items:
                        part = tuple(int(v) for v in re.split(r"\D", items["source"])[:4])
                        l, t, r, b = part
                        check(0 <= l < r <= img.width and 0 <= t < b <= img.height,
                              where + ": source outside %s" % (img.size,))
                    cells = SPRITES.get((program, int(items["res"])))
                    if cells:
                        check(part in cells, where + ": cuts none of the sprite's parts %s" % cells)


def main(work, source):
    a, b = os.path.join(work, "a"), os.path.join(work, "b")
    make([a, b], source)
    for program in EXPECTED:
        names = sorted(os.listdir(os.path.join(a, program)))
        check(names == sorted(os.listdir(os.path.join(b, program))), "%s: runs wrote other files" % program)
        for name in names:
            with open(os.path.join(a, program, name), "rb") as fa, open(os.path.join(b, program, name), "rb") as fb:
                check(fa.read() == fb.read(), "%s/%s differs between two runs" % (program, name))
    pictures = check_pictures(a)
    check_design(pictures)
    check_skins(source, pictures)
    for f in failures:
        print("FAIL:", f)
    print("%s: %d pictures checked" % ("FAILED" if failures else "ok", len(pictures)))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: check_artwork.py WORKDIR SOURCEDIR")
    sys.exit(main(sys.argv[1], sys.argv[2]))
