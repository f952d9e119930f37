#!/usr/bin/env python3
"""Composes every step of the installer's and the uninstaller's wizards from
the pictures that make_artwork.py drew, with the controls where the art
expects them and placeholder texts in the CJK font that stands in for the
skins' faces, so that the artwork can be judged before the windows exist.

Usage: preview_artwork.py ARTDIR OUTDIR
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageSequence

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_artwork as art  # noqa: E402

DESKTOP = (0x5E, 0x6E, 0x80)
MARGIN = 24
GREEN = (0x1F, 0x9D, 0x55)


class Window:
    """A 541 x 402 window drawn the way the skin toolkit draws image
    strings, on a desktop margin; rounded 4 x 4 like the skins' windows."""

    def __init__(self, w=art.W, h=art.H):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w, h), art.rgba(DESKTOP))

    def image(self, pic, dest, source=None, corner=0, fade=255):
        """`pic` drawn from `source` into `dest` with nine-patch `corner`,
        clipped to the window."""
        pic = pic.convert("RGBA")
        if source:
            pic = pic.crop(source)
        l, t, r, b = dest
        w, h = r - l, b - t
        if corner:
            out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            c = corner
            sw, sh = pic.size
            pieces = [((0, 0, c, c), (0, 0, c, c)), ((c, 0, sw - c, c), (c, 0, w - c, c)),
                      ((sw - c, 0, sw, c), (w - c, 0, w, c)), ((0, c, c, sh - c), (0, c, c, h - c)),
                      ((c, c, sw - c, sh - c), (c, c, w - c, h - c)),
                      ((sw - c, c, sw, sh - c), (w - c, c, w, h - c)),
                      ((0, sh - c, c, sh), (0, h - c, c, h)), ((c, sh - c, sw - c, sh), (c, h - c, w - c, h)),
                      ((sw - c, sh - c, sw, sh), (w - c, h - c, w, h))]
            for s, d in pieces:
                piece = pic.crop(s).resize((d[2] - d[0], d[3] - d[1]), Image.BILINEAR)
                out.paste(piece, d[:2])
            pic = out
        elif pic.size != (w, h):
            pic = pic.resize((w, h), Image.BILINEAR)
        if fade < 255:
            a = pic.getchannel("A").point(lambda v: v * fade // 255)
            pic.putalpha(a)
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(pic, (l, t))
        self.img.alpha_composite(layer)

    def text(self, rect, s, size, colour, align="left", underline=False, bold=False):
        d = ImageDraw.Draw(self.img)
        f = art.font(size)
        l, t, r, b = rect
        width = f.getlength(s)
        x = {"left": l, "center": (l + r - width) / 2, "right": r - width}[align]
        y = (t + b) / 2
        # Synthesised bold, as the system does it for a face without a bold
        # cut: the glyphs drawn again one pixel to the right.
        for dx in ((0, 1) if bold else (0,)):
            d.text((x + dx, y), s, font=f, fill=art.rgba(colour), anchor="lm")
        if underline:
            d.line([(x, y + size / 2 + 1), (x + width, y + size / 2 + 1)], fill=art.rgba(colour))
        return x + width

    def save(self, path):
        mask = Image.new("L", (self.w * 4, self.h * 4), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, self.w * 4 - 1, self.h * 4 - 1], 8, fill=255)
        mask = mask.resize((self.w, self.h), Image.LANCZOS)
        out = Image.new("RGB", (self.w + 2 * MARGIN, self.h + 2 * MARGIN), DESKTOP)
        drop = Image.new("RGBA", out.size, (0, 0, 0, 0))
        ImageDraw.Draw(drop).rectangle([MARGIN, MARGIN + 6, MARGIN + self.w, MARGIN + self.h + 6],
                                       fill=(0, 0, 0, 90))
        drop = drop.filter(ImageFilter.GaussianBlur(10))
        out.paste(drop, (0, 0), drop)
        out.paste(self.img.convert("RGB"), (MARGIN, MARGIN), mask)
        out.save(path)


def load(artdir, program, rid):
    ext = "gif" if (program, rid) == ("uninstaller", 110) else "png"
    return Image.open(os.path.join(artdir, program, "%d.%s" % (rid, ext)))


# ---------------------------------------------------------------------------
# Installer: banner area 0..355, bottom bar 357..402 (a 2-pixel filler above).

def banner_state(step):
    """Picture and fade of the banner at a step of its cycle (0..980)."""
    if step < 500:
        pic, first, second = 122, 490, 250
    else:
        pic, first, second = 137, 990, 750
    fade = step % 250 if step < second else (first - step) % 250
    return pic, fade


def installer_window(artdir, step, banner_step=240, progress=0, panel=False, hot=False):
    P = lambda rid: load(artdir, "installer", rid)  # noqa: E731
    win = Window()
    win.image(P(110), (0, 0, 541, 402))
    pic, fade = banner_state(banner_step)
    win.image(P(pic), (0, 0, 541, 355), fade=fade)
    if panel:
        ox, oy = 15, 112
        win.image(P(119), (ox, oy, ox + 518, oy + 109))
        sh = lambda r: (r[0] + ox, r[1] + oy, r[2] + ox, r[3] + oy)  # noqa: E731
        win.text(sh(art.PANEL_TITLE), "安装目录", 14, art.INK)
        win.text(sh(art.PANEL_EDIT), "D:\\Program Files (x86)\\Korvac\\", 12, art.INK)
        win.image(P(116 if hot else 115), sh(art.PANEL_EXPLORER))
        win.text(sh(art.PANEL_DISKINFO), "所需空间: 193.0M  可用空间: 57G", 12, art.MUTED)
        win.text(sh(art.PANEL_RESETDIR), "恢复默认路径", 12, art.BLUE, align="right", bold=True)
    if step != "choose":
        win.image(P(121), (1, 339, 539, 355))
        bar = int(538 * progress / 100)
        if bar:
            top = 339 + art.PROGRESS_TOP
            win.image(P(123), (1, top, 1 + bar, top + 11), source=(0, 0, bar, 11))
    bar_rect = (16, 357, 380, 402)
    button = (541 - 148 - 10, 359, 541 - 10, 399)
    if step == "choose":
        x = win.text(bar_rect, "单击“开始安装”表示您接受《", 12, art.MUTED)
        x = win.text((x, 357, 380, 402), "用户许可协议", 12, art.BLUE)
        win.text((x, 357, 380, 402), "》", 12, art.MUTED)
        win.text((button[0] - 100, 357, button[0] - 14, 402), "返回" if panel else "自定义安装", 12,
                 art.BLUE, align="right", underline=True)
        win.image(P(111), button, source=(0, 40, 148, 80) if hot else (0, 0, 148, 40))
        win.text(button, "开始安装", 14, art.WHITE, align="center", bold=True)
    elif step == "copying":
        win.text(bar_rect, "正在复制新文件", 12, art.MUTED)
    else:
        win.text(bar_rect, "安装已完成", 12, art.MUTED)
        win.image(P(111), button, source=(0, 0, 148, 40))
        win.text(button, "完成", 14, art.WHITE, align="center", bold=True)
    return win


# ---------------------------------------------------------------------------
# Uninstaller: the skin's floating layout is its root, which the toolkit lays
# over the whole client area (its pos of 4,0 has no effect), so the skin's
# positions are window positions; left picture (0,0)-(285,351); the steps
# on the right; bottom bar 351..402.

RIGHT = (285, 0, 537, 351)


def uninstaller_window(artdir, step, frame=0, ask=True, hot_button=None):
    P = lambda rid: load(artdir, "uninstaller", rid)  # noqa: E731
    win = Window()
    win.image(P(101), (0, 0, 541, 402))
    win.image(P(121), (0, 0, 285, 351))
    gif = P(110)
    gif.seek(frame)
    win.image(gif.convert("RGB"), (101, 123, 201, 179))
    buttons = [(148, 357, 267, 396), (277, 357, 396, 396), (406, 357, 525, 396)]

    def button(rect, label, colour=art.INK, state=0):
        win.image(P(103), rect, source=(0, 39 * state, 119, 39 * (state + 1)))
        win.text(rect, label, 14, colour, align="center")

    l, t, r, b = RIGHT
    if step in ("question", "survey"):
        win.text((l, 56, r, 92), "呜呜呜，主人你不要我了么？", 18, art.NAVY, align="center", bold=True)
    if step == "question":
        cells = art.CHECK_CELLS
        win.image(P(120), (296, 176, 323, 195), source=cells["selected" if ask else "normal"])
        win.text((323, 170, 537, 200), "卸载之前，能问你", 14, art.INK)
        win.text((296, 196, 537, 226), "最后一个问题吗？", 14, art.INK)
        labels = ("曾经爱过", "累觉不爱", "继续爱") if ask else ("跳过", "下一步", "取消")
        for i, (rect, text) in enumerate(zip(buttons, labels)):
            button(rect, text, GREEN if i == 2 else art.INK, 1 if hot_button == i else 0)
    elif step == "survey":
        win.text((296, 100, 537, 122), "请告诉Tilda卸载的原因,我们一定改进", 12, art.MUTED)
        for i, (name, ticked) in enumerate((("界面不好看", True), ("速度比较慢", False), ("程序崩溃", False))):
            y = 134 + i * 26
            win.image(P(120), (296, y, 323, y + 19), source=art.CHECK_CELLS["selected" if ticked else "normal"])
            win.text((323, y - 2, 537, y + 21), name, 12, art.INK)
        win.text((296, 214, 537, 236), "其他原因或者你想对Tilda说的话:", 12, art.MUTED)
        win.image(P(120), (296, 242, 526, 317), source=art.FRAME_SOURCE, corner=art.FRAME_CORNER)
        win.text((303, 248, 520, 264), "希望以后能支持", 12, art.INK)
        button(buttons[1], "卸载")
        button(buttons[2], "取消")
    elif step == "removing":
        win.image(P(109), (l + (r - l - 204) // 2, 120, l + (r - l - 204) // 2 + 204, 194))
        win.text((12, 354, 296, 378), "正在卸载...", 12, art.MUTED)
        win.image(P(107), (0, 378, 538, 394))
        bar = int(538 * 0.62)
        top = 378 + art.PROGRESS_TOP
        win.image(P(108), (0, top, bar, top + 11), source=(0, 0, bar, 11))
    else:
        win.image(P(109), (l + (r - l - 204) // 2, 110, l + (r - l - 204) // 2 + 204, 184))
        win.text((l, 196, r, 226), "《Korvaria》已经卸载完成", 14, art.INK, align="center")
        button(buttons[2], "完成")
    return win


def contact_sheet(images, columns, scale, path, gap=8):
    w, h = images[0].size
    w, h = int(w * scale), int(h * scale)
    rows = (len(images) + columns - 1) // columns
    sheet = Image.new("RGB", (columns * (w + gap) + gap, rows * (h + gap) + gap), (40, 44, 52))
    for i, im in enumerate(images):
        sheet.paste(im.convert("RGB").resize((w, h), Image.LANCZOS),
                    (gap + (i % columns) * (w + gap), gap + (i // columns) * (h + gap)))
    sheet.save(path)


def main(artdir, out):
    os.makedirs(out, exist_ok=True)
    installer_window(artdir, "choose").save(os.path.join(out, "installer-1-choose.png"))
    installer_window(artdir, "choose", banner_step=620, panel=True, hot=True).save(
        os.path.join(out, "installer-2-folder.png"))
    installer_window(artdir, "copying", banner_step=420, progress=46).save(
        os.path.join(out, "installer-3-copying.png"))
    installer_window(artdir, "finished", banner_step=700, progress=100).save(
        os.path.join(out, "installer-4-finished.png"))
    steps = list(range(0, 990, 70))
    fades = [installer_window(artdir, "choose", banner_step=s).img for s in steps]
    contact_sheet(fades, 5, 0.4, os.path.join(out, "installer-banner-cycle.png"))

    uninstaller_window(artdir, "question").save(os.path.join(out, "uninstaller-1-question.png"))
    uninstaller_window(artdir, "question", frame=5, ask=False, hot_button=1).save(
        os.path.join(out, "uninstaller-1b-question-unticked.png"))
    uninstaller_window(artdir, "survey", frame=8).save(os.path.join(out, "uninstaller-2-survey.png"))
    uninstaller_window(artdir, "removing").save(os.path.join(out, "uninstaller-3-removing.png"))
    uninstaller_window(artdir, "done").save(os.path.join(out, "uninstaller-4-done.png"))
    gif = load(artdir, "uninstaller", 110)
    frames = [f.convert("RGB") for f in ImageSequence.Iterator(gif)]
    contact_sheet(frames, 6, 3, os.path.join(out, "uninstaller-gif-frames.png"))
    # The sprites, enlarged, on the backgrounds they are drawn on.
    sprites = [load(artdir, "installer", 111), load(artdir, "uninstaller", 103)]
    contact_sheet([s.convert("RGBA") for s in sprites[:1]], 1, 2, os.path.join(out, "sprite-111.png"))
    contact_sheet([s.convert("RGBA") for s in sprites[1:]], 1, 2, os.path.join(out, "sprite-103.png"))
    print("previews in", out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: preview_artwork.py ARTDIR OUTDIR")
    main(sys.argv[1], sys.argv[2])
