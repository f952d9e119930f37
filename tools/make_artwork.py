#!/usr/bin/env python3
"""Draws the pictures of the installer's and the uninstaller's skins.

Usage: make_artwork.py OUTDIR

Writes OUTDIR/installer/<id>.png, OUTDIR/uninstaller/<id>.png (and the
animation OUTDIR/uninstaller/110.gif), and one resource-script fragment per
program, OUTDIR/installer_artwork.rc and OUTDIR/uninstaller_artwork.rc, that
lists the pictures under the resource type PNG by id. The output depends only
on this script, Pillow and the WenQuanYi Micro Hei font: the same inputs give
the same bytes.

Every picture has the exact size in which the skin draws it. Sprites and
the places the pictures are drawn for (what the skins cut, and where the art
expects the controls that it frames):

  installer
    110  541 x 402  window background. Rows 0-354: the banner backdrop with the
                    product mark (what shows between the two banners); rows
                    355-401: the light bottom bar.
    111  148 x 160  push button, four states of 148 x 40 stacked:
                    normal source='0,0,148,40', hot '0,40,148,80',
                    pushed '0,80,148,120', disabled '0,120,148,160'.
                    No text: the skin draws the button's text (white).
    115-118  40 x 30  folder button "explorer": normal, hot, pushed, disabled.
    119  518 x 109  folder panel "browsedirbg". The art frames, relative to the
                    panel: title label (18,12)-(200,32); input field
                    (18,38)-(454,68), the rich edit at (24,44)-(448,64);
                    explorer at (460,38)-(500,68); diskInfo (18,76)-(330,96);
                    resetdir (390,76)-(500,96).
    121  538 x 16   progress track; its groove is rows 3-13, so the bar
                    (538 x 11) belongs at (0,3) inside "progressbg".
    122, 137  541 x 355  the two banners of "wheel"; same backdrop and mark as
                    110, so only the illustration and slogan cross-fade.
    123  538 x 11   progress bar fore picture (drawn unstretched).
  uninstaller
    101  541 x 402  window background (on the skin's root layout, which
                    covers the whole client area whatever its pos); rows
                    351-401 are the bottom bar for the buttons and the
                    progress.
    103  119 x 156  push button, four states of 119 x 39 stacked: normal
                    source='0,0,119,39', hot '0,39,119,78', pushed
                    '0,78,119,117', disabled '0,117,119,156'. No text.
    107  538 x 16   progress track on the light bar, groove rows 3-13.
    108  538 x 11   progress bar fore picture.
    109  204 x 74   product mark and name, transparent around.
    110  100 x 56   GIF89a animation (the mascot at (101,123) on 121).
    120  364 x 38   check boxes and the text-box frame. Check box cells of
                    27 x 19: unticked normal '0,0,27,19', unticked hot
                    '27,0,54,19', ticked normal '0,19,27,38', ticked hot
                    '27,19,54,38'; a check box wider than its cell (one
                    with its own text) takes the cell with dest='0,0,27,19'
                    and textpadding='30,0,0,0'. Frame: source='60,0,364,34'
                    corner='4,4,4,4'.
    121  285 x 351  left illustration; the GIF's spot (101,123)-(201,179)
                    lies on a flat disc of MASCOT_BG, the GIF's own
                    background, so the animation has no visible edge.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_icon  # noqa: E402  the client icon's mark, drawn again here

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
SS = 4  # supersampling factor of shapes drawn with anti-aliased edges

# One calm palette for both programs, built around the client icon's blues.
NAVY = (0x0C, 0x2A, 0x57)
BLUE = make_icon.BLUE
BLUE_DARK = make_icon.DARK
SKY = (0x2F, 0x86, 0xE8)
TEAL = (0x2C, 0xBF, 0xB1)
INK = (0x1F, 0x2D, 0x3D)
MUTED = (0x5B, 0x6B, 0x7F)
LINE = (0xD5, 0xDD, 0xE7)
BAR = (0xF4, 0xF6, 0xF9)
WHITE = (0xFF, 0xFF, 0xFF)
MASCOT_BG = (0xEE, 0xF4, 0xFC)

# Where the art expects the controls it frames (see above); the preview
# places them here too.
PANEL_TITLE = (18, 12, 200, 32)
PANEL_FIELD = (18, 38, 454, 68)
PANEL_EDIT = (24, 44, 448, 64)
PANEL_EXPLORER = (460, 38, 500, 68)
PANEL_DISKINFO = (18, 76, 330, 96)
PANEL_RESETDIR = (390, 76, 500, 96)
PROGRESS_TOP = 3
GIF_SPOT = (101, 123, 201, 179)
CHECK_CELLS = {"normal": (0, 0, 27, 19), "hot": (27, 0, 54, 19),
               "selected": (0, 19, 27, 38), "selectedhot": (27, 19, 54, 38)}
FRAME_SOURCE = (60, 0, 364, 34)
FRAME_CORNER = 4


def font(size):
    return ImageFont.truetype(FONT, size)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def rgba(c, a=255):
    return tuple(c[:3]) + (a,)


# Ordered dither, a quarter of a level either way: keeps the wide gradients
# free of bands without any noise a user could see.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def gradient(w, h, stops, angle_dx=0.0, angle_dy=1.0):
    """An opaque RGB gradient along the direction (dx, dy) through the stops
    [(t, colour), ...]."""
    span = abs(angle_dx) * (w - 1) + abs(angle_dy) * (h - 1) or 1
    x0 = 0 if angle_dx >= 0 else w - 1
    y0 = 0 if angle_dy >= 0 else h - 1
    data = []
    for y in range(h):
        for x in range(w):
            t = ((x - x0) * angle_dx + (y - y0) * angle_dy) / span
            for i in range(len(stops) - 1):
                if t <= stops[i + 1][0] or i == len(stops) - 2:
                    a, b = stops[i], stops[i + 1]
                    break
            u = min(max((t - a[0]) / ((b[0] - a[0]) or 1), 0.0), 1.0)
            d = (BAYER[y & 3][x & 3] - 7.5) / 32.0
            data.append(tuple(min(255, max(0, int(a[1][k] + (b[1][k] - a[1][k]) * u + 0.5 + d)))
                              for k in range(3)))
    img = Image.new("RGB", (w, h))
    img.putdata(data)
    return img


class Layer:
    """A layer drawn SS times larger and reduced to its size, for smooth edges
    on shapes. Transparent, where each shape replaces what it covers; or, with
    an opaque `ground`, one on which translucent shapes blend."""

    def __init__(self, w, h, ground=None):
        self.w, self.h = w, h
        if ground:
            self.img = Image.new("RGB", (w * SS, h * SS), ground)
            self.draw = ImageDraw.Draw(self.img, "RGBA")
        else:
            self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
            self.draw = ImageDraw.Draw(self.img)

    @staticmethod
    def box(r):
        return [v * SS for v in r]

    def rounded(self, r, radius, fill=None, outline=None, width=1):
        # Rectangles are given as (left, top, right, bottom), right and bottom
        # exclusive, like the skins' rectangles.
        l, t, rr, b = self.box(r)
        self.draw.rounded_rectangle([l, t, rr - 1, b - 1], radius * SS, fill=fill,
                                    outline=outline, width=width * SS)

    def ellipse(self, r, fill=None, outline=None, width=1):
        l, t, rr, b = self.box(r)
        self.draw.ellipse([l, t, rr - 1, b - 1], fill=fill, outline=outline, width=width * SS)

    def polygon(self, pts, fill):
        self.draw.polygon([(x * SS, y * SS) for x, y in pts], fill=fill)

    def line(self, pts, fill, width):
        self.draw.line([(x * SS, y * SS) for x, y in pts], fill=fill, width=int(width * SS),
                       joint="curve")

    def result(self, blur=0):
        img = self.img.resize((self.w, self.h), Image.LANCZOS)
        return img.filter(ImageFilter.GaussianBlur(blur)) if blur else img


def over(base, layer, pos=(0, 0)):
    """Alpha-composites an RGBA layer onto base (RGB or RGBA) in place."""
    if base.mode == "RGB":
        base.paste(layer, pos, layer)
    else:
        base.alpha_composite(layer, pos)


def text(img, xy, s, size, fill, anchor="la", spacing=0):
    """Text drawn with the hinting of its own size; `spacing` adds pixels
    between the characters (for the product name)."""
    d = ImageDraw.Draw(img)
    f = font(size)
    if not spacing:
        d.text(xy, s, font=f, fill=fill, anchor=anchor)
        return
    x, y = xy
    total = sum(f.getlength(ch) for ch in s) + spacing * (len(s) - 1)
    if anchor[0] == "m":
        x -= total / 2
    for ch in s:
        d.text((x, y), ch, font=f, fill=fill, anchor="l" + anchor[1])
        x += f.getlength(ch) + spacing


def shadow(w, h, rect, radius, blur, alpha, offset=(0, 2)):
    """A soft shadow of a rounded rectangle, as a layer of the given size."""
    lay = Layer(w, h)
    l, t, r, b = rect
    lay.rounded((l + offset[0], t + offset[1], r + offset[0], b + offset[1]), radius,
                fill=(8, 24, 52, alpha))
    return lay.result(blur)


# ---------------------------------------------------------------------------
# The product mark: the client icon's rounded square with its K.

def mark(size):
    n = size * SS
    img = Image.new("RGBA", (n, n))
    img.putdata([make_icon.pixel(x, y, n) for y in range(n) for x in range(n)])
    return img.resize((size, size), Image.LANCZOS)


def white_mark(size):
    """The mark for dark backgrounds: a white square with a K cut out."""
    blue = mark(size)
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = []
    for r, g, b, a in blue.getdata():
        # The K is white in the icon; where the icon is blue the square stays
        # white, where it is white the K lets the background through.
        whiteness = min(r, g, b) / 255.0
        k = max(0.0, min(1.0, (whiteness - 0.45) / 0.55))
        px.append((255, 255, 255, int(round(a * (1 - k) * 0.96))))
    out.putdata(px)
    return out


def logo(img, x, y, on_dark, scale=1.0):
    """Mark and product name with their top-left corner at (x, y)."""
    m = int(round(28 * scale))
    over(img, white_mark(m) if on_dark else mark(m), (x, y))
    colour = WHITE if on_dark else NAVY
    text(img, (x + m + int(10 * scale), y + m / 2 + 0.5), "Korvaria", int(round(21 * scale)),
         rgba(colour), anchor="lm", spacing=0.6 * scale)


# ---------------------------------------------------------------------------
# Installer

W, H = 541, 402
BANNER_H = 355


def backdrop(w=W, h=BANNER_H):
    """The banners' common ground: a deep blue, lighter towards the lower
    right, with two soft glows and a gentle sweep of light."""
    img = gradient(w, h, [(0.0, NAVY), (0.55, BLUE_DARK), (1.0, mix(BLUE, SKY, 0.35))], 0.8, 1.0)
    glow = Layer(w, h)
    glow.ellipse((w - 300, -220, w + 140, 200), fill=(120, 190, 255, 52))
    glow.ellipse((-160, h - 120, 220, h + 200), fill=(44, 191, 177, 40))
    over(img, glow.result(blur=42))
    sweep = Layer(w, h)
    for i, alpha in enumerate((26, 18, 12)):
        pts = []
        for k in range(0, 61):
            x = -20 + k * (w + 40) / 60
            y = h - 70 - 26 * i + 18 * math.sin((x / w) * 3.1 + i * 0.6)
            pts.append((x, y))
        sweep.line(pts, fill=(255, 255, 255, alpha), width=1.4)
    over(img, sweep.result())
    logo(img, 24, 22, on_dark=True)
    return img


def window_background():
    img = Image.new("RGB", (W, H), BAR)
    img.paste(backdrop(), (0, 0))
    d = ImageDraw.Draw(img)
    d.line([(0, BANNER_H), (W - 1, BANNER_H)], fill=LINE)
    edge = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    ImageDraw.Draw(edge).rectangle([0, 0, W - 1, H - 1], outline=(12, 30, 60, 70))
    over(img, edge)
    return img


def app_window_illustration(img):
    """Banner 122: the desktop client's window, floating."""
    ox, oy, ww, wh = 312, 92, 206, 150
    over(img, shadow(W, BANNER_H, (ox, oy, ox + ww, oy + wh), 8, 14, 110, (0, 10)))
    lay = Layer(W, BANNER_H)
    lay.rounded((ox, oy, ox + ww, oy + wh), 8, fill=(250, 252, 255, 255))
    lay.rounded((ox, oy, ox + ww, oy + 26), 8, fill=(233, 240, 250, 255))
    lay.draw.rectangle(Layer.box((ox, oy + 18, ox + ww, oy + 26)), fill=(233, 240, 250, 255))
    # A Windows caption: the title at the left, the three window buttons at
    # the right (the client's mark goes on after the layer is reduced).
    lay.rounded((ox + 26, oy + 10, ox + 84, oy + 16), 3, fill=(176, 194, 218, 255))
    gx, gy = ox + ww - 16, oy + 13
    glyph = (120, 140, 168, 255)
    lay.line([(gx - 4, gy - 4), (gx + 4, gy + 4)], fill=glyph, width=1.3)
    lay.line([(gx - 4, gy + 4), (gx + 4, gy - 4)], fill=glyph, width=1.3)
    lay.rounded((gx - 24, gy - 4, gx - 16, gy + 4), 1, outline=glyph, width=1)
    lay.line([(gx - 44, gy + 0.5), (gx - 36, gy + 0.5)], fill=glyph, width=1.3)
    # Side bar and content blocks.
    lay.draw.rectangle(Layer.box((ox, oy + 26, ox + 52, oy + wh - 8)), fill=(242, 246, 252, 255))
    lay.rounded((ox, oy + wh - 16, ox + 52, oy + wh), 8, fill=(242, 246, 252, 255))
    for i in range(5):
        lay.rounded((ox + 10, oy + 38 + i * 18, ox + 42 - (i % 2) * 8, oy + 45 + i * 18), 3,
                    fill=(196, 212, 232, 255) if i else rgba(SKY))
    lay.rounded((ox + 64, oy + 38, ox + ww - 14, oy + 86), 6, fill=rgba(mix(SKY, WHITE, 0.82)))
    lay.ellipse((ox + 76, oy + 48, ox + 104, oy + 76), fill=rgba(SKY))
    lay.rounded((ox + 114, oy + 52, ox + ww - 30, oy + 59), 3, fill=(160, 190, 226, 255))
    lay.rounded((ox + 114, oy + 66, ox + ww - 60, oy + 72), 3, fill=(190, 210, 236, 255))
    for i in range(3):
        y = oy + 98 + i * 14
        lay.rounded((ox + 64, y, ox + ww - 14 - i * 22, y + 7), 3, fill=(214, 224, 238, 255))
    over(img, lay.result())
    over(img, mark(12), (ox + 9, oy + 7))
    # A chat bubble in front of the window's lower left corner.
    bx, by = ox - 22, oy + 100
    over(img, shadow(W, BANNER_H, (bx, by, bx + 96, by + 54), 10, 10, 100, (0, 6)))
    lay = Layer(W, BANNER_H)
    lay.rounded((bx, by, bx + 96, by + 54), 10, fill=rgba(TEAL))
    lay.polygon([(bx + 18, by + 53), (bx + 30, by + 53), (bx + 16, by + 64)], fill=rgba(TEAL))
    for i, wdt in enumerate((62, 44)):
        lay.rounded((bx + 14, by + 14 + i * 14, bx + 14 + wdt, by + 21 + i * 14), 3,
                    fill=(255, 255, 255, 235))
    over(img, lay.result())


def shield_illustration(img):
    """Banner 137: a shield with a tick inside rings, for a safe, steady
    client."""
    cx, cy = 412, 168
    rings = Layer(W, BANNER_H)
    for r, a in ((112, 22), (86, 34), (62, 52)):
        rings.ellipse((cx - r, cy - r, cx + r, cy + r), outline=(255, 255, 255, a), width=1)
    for ang, r, s, col in ((-0.6, 112, 5, TEAL), (2.3, 86, 4, WHITE), (3.9, 112, 3, SKY)):
        px, py = cx + r * math.cos(ang), cy + r * math.sin(ang)
        rings.ellipse((px - s, py - s, px + s, py + s), fill=rgba(col, 230))
    over(img, rings.result())

    def shield(lay, scale, fill):
        pts = []
        w2, top, mid, bottom = 46 * scale, -56 * scale, 4 * scale, 60 * scale
        pts += [(cx, cy + top), (cx + w2, cy + top + 14 * scale), (cx + w2, cy + mid)]
        for k in range(1, 13):  # the curved lower half
            t = k / 12
            pts.append((cx + w2 * math.cos(t * math.pi / 2), cy + mid + (bottom - mid) * math.sin(t * math.pi / 2)))
        pts += [(cx - w2 * math.cos(t * math.pi / 2), cy + mid + (bottom - mid) * math.sin(t * math.pi / 2))
                for t in (k / 12 for k in range(12, 0, -1))]
        pts += [(cx - w2, cy + mid), (cx - w2, cy + top + 14 * scale)]
        lay.polygon(pts, fill)

    sh = Layer(W, BANNER_H)
    shield(sh, 1.0, (6, 20, 48, 120))
    over(img, sh.result(blur=10), (0, 10))
    lay = Layer(W, BANNER_H)
    shield(lay, 1.0, (250, 252, 255, 255))
    shield(lay, 0.78, rgba(mix(SKY, BLUE, 0.3)))
    lay.line([(cx - 19, cy + 2), (cx - 5, cy + 16), (cx + 21, cy - 12)], fill=(255, 255, 255, 255),
             width=7)
    over(img, lay.result())


def banner(which):
    img = backdrop()
    if which == 122:
        app_window_illustration(img)
        title, sub = "Korvaria 桌面客户端", "启动更快，使用更稳，专注每一刻"
    else:
        shield_illustration(img)
        title, sub = "安心使用，自动更新", "始终保持最新版本，稳定流畅每一天"
    text(img, (34, 150), title, 26, rgba(WHITE))
    text(img, (35, 192), sub, 13, (224, 234, 248, 255))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([35, 222, 35 + 28, 224], 1, fill=rgba(TEAL))
    return img


def push_button(w, h, states, radius=4):
    """A sprite of button states stacked vertically, each w x h."""
    sprite = Image.new("RGBA", (w, h * len(states)), (0, 0, 0, 0))
    for i, st in enumerate(states):
        lay = Layer(w, h)
        top, bottom, border, sheen = st
        lay.rounded((0, 0, w, h), radius, fill=rgba(border))
        inner = Layer(w, h)
        inner.rounded((1, 1, w - 1, h - 1), radius - 1, fill=(255, 255, 255, 255))
        face = gradient(w, h, [(0.0, top), (1.0, bottom)])
        cell = lay.result()
        face_rgba = face.convert("RGBA")
        face_rgba.putalpha(inner.result().getchannel("A"))
        cell.alpha_composite(face_rgba)
        if sheen:
            hl = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            ImageDraw.Draw(hl).line([(radius, 1), (w - radius - 1, 1)], fill=(255, 255, 255, sheen))
            cell.alpha_composite(hl)
        sprite.paste(cell, (0, i * h))
    return sprite


def primary_button():
    return push_button(148, 40, [
        (mix(SKY, WHITE, 0.06), BLUE, BLUE_DARK, 70),          # normal
        (mix(SKY, WHITE, 0.22), mix(BLUE, SKY, 0.45), BLUE, 90),  # hot
        (mix(BLUE, BLUE_DARK, 0.45), BLUE, BLUE_DARK, 0),       # pushed
        ((0xD9, 0xDF, 0xE7), (0xC8, 0xD0, 0xDA), (0xB4, 0xBE, 0xCA), 60),  # disabled
    ])


def secondary_button():
    return push_button(119, 39, [
        (WHITE, (0xF1, 0xF4, 0xF8), (0xC3, 0xCD, 0xD9), 0),            # normal
        ((0xF5, 0xF9, 0xFF), (0xE6, 0xF0, 0xFD), SKY, 0),               # hot
        ((0xDC, 0xE8, 0xF8), (0xE8, 0xF0, 0xFB), BLUE, 0),              # pushed
        ((0xF2, 0xF4, 0xF7), (0xF2, 0xF4, 0xF7), (0xDC, 0xE1, 0xE8), 0),  # disabled
    ])


def folder_button(state):
    w, h = 40, 30
    fills = {
        "normal": (WHITE, (0xC3, 0xCD, 0xD9), BLUE),
        "hot": ((0xEE, 0xF5, 0xFF), SKY, SKY),
        "pushed": ((0xDC, 0xE9, 0xFA), BLUE, BLUE_DARK),
        "disabled": ((0xF3, 0xF5, 0xF8), (0xDC, 0xE1, 0xE8), (0xB8, 0xC1, 0xCC)),
    }[state]
    fill, border, glyph = fills
    lay = Layer(w, h)
    lay.rounded((0, 0, w, h), 4, fill=rgba(border))
    lay.rounded((1, 1, w - 1, h - 1), 3, fill=rgba(fill))
    # A folder: back with its tab, then the open front leaf.
    x, y = 11, 8
    lay.rounded((x, y, x + 8, y + 4), 1.5, fill=rgba(glyph))
    lay.rounded((x, y + 2, x + 18, y + 14), 2, fill=rgba(glyph))
    lay.polygon([(x + 2.5, y + 6), (x + 20, y + 6), (x + 17.5, y + 14), (x, y + 14)],
                fill=rgba(mix(glyph, WHITE, 0.35)))
    return lay.result()


def folder_panel():
    w, h = 518, 109
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    card = (2, 1, w - 2, h - 3)
    over(img, shadow(w, h, card, 6, 2.5, 90, (0, 1)))
    lay = Layer(w, h)
    lay.rounded(card, 6, fill=rgba(WHITE))
    l, t, r, b = PANEL_FIELD
    lay.rounded((l, t, r, b), 4, fill=rgba((0xC3, 0xCD, 0xD9)))
    lay.rounded((l + 1, t + 1, r - 1, b - 1), 3, fill=rgba(WHITE))
    over(img, lay.result())
    d = ImageDraw.Draw(img)
    d.line([(l + 2, t + 1), (r - 3, t + 1)], fill=(0xE6, 0xEA, 0xF0, 255))  # inset hint
    # A small accent before the panel's title.
    d.rectangle([PANEL_TITLE[0] - 8, PANEL_TITLE[1] + 3, PANEL_TITLE[0] - 6, PANEL_TITLE[3] - 3],
                fill=rgba(BLUE))
    return img


def progress_track(w, h, on_dark):
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    lay = Layer(w, h)
    groove = (0, PROGRESS_TOP, w, PROGRESS_TOP + 11)
    if on_dark:
        lay.draw.rectangle(Layer.box((0, 0, w, h)), fill=(6, 20, 44, 96))
        lay.rounded(groove, 5.5, fill=(255, 255, 255, 46))
    else:
        lay.rounded(groove, 5.5, fill=rgba((0xDF, 0xE5, 0xEC)))
        lay.rounded((0, PROGRESS_TOP, w, PROGRESS_TOP + 1.2), 0.6, fill=(0, 0, 0, 14))
    over(img, lay.result())
    return img


def progress_fore(w=538, h=11):
    """Teal to blue along the whole width; drawn unstretched, so the bar shows
    the part under it and its colour follows the progress."""
    base = gradient(w, h, [(0.0, TEAL), (0.55, SKY), (1.0, BLUE)], 1.0, 0.0).convert("RGBA")
    sheen = gradient(w, h, [(0.0, (255, 255, 255)), (0.5, (0, 0, 0)), (1.0, (0, 0, 0))])
    sheen_layer = Image.new("RGBA", (w, h), (255, 255, 255, 0))
    sheen_layer.putalpha(sheen.convert("L").point(lambda v: v * 60 // 255))
    base.alpha_composite(sheen_layer)
    shape = Layer(w, h)
    shape.rounded((0, 0, w + 6, h), 5.5, fill=(255, 255, 255, 255))  # round at the start only
    base.putalpha(shape.result().getchannel("A"))
    return base


# ---------------------------------------------------------------------------
# Uninstaller

U_LEFT_W, U_LEFT_H = 285, 351


def uninstaller_background():
    img = Image.new("RGB", (W, H), WHITE)
    d = ImageDraw.Draw(img)
    d.rectangle([0, U_LEFT_H, W - 1, H - 1], fill=BAR)
    d.line([(0, U_LEFT_H), (W - 1, U_LEFT_H)], fill=LINE)
    d.rectangle([0, 0, W - 1, H - 1], outline=(0xC9, 0xD2, 0xDD))
    return img


def uninstaller_side():
    w, h = U_LEFT_W, U_LEFT_H
    img = gradient(w, h, [(0.0, NAVY), (0.6, BLUE_DARK), (1.0, mix(BLUE, SKY, 0.35))], 0.6, 1.0)
    glow = Layer(w, h)
    glow.ellipse((w - 200, -140, w + 120, 160), fill=(120, 190, 255, 50))
    glow.ellipse((-120, h - 110, 160, h + 160), fill=(44, 191, 177, 40))
    over(img, glow.result(blur=36))
    # The mascot's stage: a disc of its own background colour, with a soft
    # halo, under the GIF's spot.
    l, t, r, b = GIF_SPOT
    cx, cy = (l + r) / 2, (t + b) / 2 + 4
    rings = Layer(w, h)
    for r, a in ((92, 26), (76, 44)):
        rings.ellipse((cx - r, cy - r, cx + r, cy + r), outline=(255, 255, 255, a), width=1)
    for ang, r, size, col in ((-0.9, 92, 3.5, TEAL), (2.5, 76, 3, WHITE)):
        px, py = cx + r * math.cos(ang), cy + r * math.sin(ang)
        rings.ellipse((px - size, py - size, px + size, py + size), fill=rgba(col, 220))
    over(img, rings.result())
    glow = Layer(w, h)
    glow.ellipse((cx - 70, cy - 66, cx + 70, cy + 74), fill=(6, 20, 48, 90))
    over(img, glow.result(blur=8))
    disc = Layer(w, h)
    disc.ellipse((cx - 62, cy - 62, cx + 62, cy + 62), fill=rgba(MASCOT_BG))
    over(img, disc.result())
    logo(img, 22, 20, on_dark=True)
    return img


def check_and_frame():
    img = Image.new("RGBA", (364, 38), (0, 0, 0, 0))
    for name, (l, t, r, b) in CHECK_CELLS.items():
        ticked = name.startswith("selected")
        hot = name.endswith("hot")
        lay = Layer(r - l, b - t)
        box = (1, 2, 16, 17)
        if ticked:
            lay.rounded(box, 3, fill=rgba(SKY if hot else BLUE))
            lay.line([(4.6, 9.6), (7.6, 12.6), (12.6, 6.4)], fill=(255, 255, 255, 255), width=2)
        else:
            lay.rounded(box, 3, fill=rgba(SKY if hot else (0xA9, 0xB5, 0xC4)))
            lay.rounded((box[0] + 1, box[1] + 1, box[2] - 1, box[3] - 1), 2,
                        fill=rgba((0xF3, 0xF8, 0xFF) if hot else WHITE))
        img.alpha_composite(lay.result(), (l, t))
    l, t, r, b = FRAME_SOURCE
    lay = Layer(r - l, b - t)
    lay.rounded((0, 0, r - l, b - t), 4, fill=rgba((0xC3, 0xCD, 0xD9)))
    lay.rounded((1, 1, r - l - 1, b - t - 1), 3, fill=rgba(WHITE))
    img.alpha_composite(lay.result(), (l, t))
    return img


def product_mark():
    img = Image.new("RGBA", (204, 74), (0, 0, 0, 0))
    logo(img, 12, 15, on_dark=False, scale=1.55)
    return img


def mascot_frames():
    """Tilda, the client's mark come alive and sad to be uninstalled: she
    sways, blinks, waves goodbye and sheds a tear that falls and fades. One
    loop of 12 frames of 100 ms, on MASCOT_BG."""
    frames = []
    n = 12
    w, h = 100, 56
    for i in range(n):
        lay = Layer(w, h, ground=MASCOT_BG)
        phase = 2 * math.pi * i / n
        dx = 1.5 * math.sin(phase)
        lift = 1.2 * (0.5 + 0.5 * math.cos(2 * phase))
        s = 43
        cx, top = 50 + dx, 4 - lift
        l = cx - s / 2
        # Her shadow shrinks a little as she lifts.
        sw = 15 - lift
        lay.ellipse((50 - sw, 49, 50 + sw, 54), fill=(12, 42, 87, 34))
        lay.rounded((l, top, l + s, top + s), 11, fill=rgba(BLUE_DARK))
        lay.rounded((l, top, l + s, top + s - 3), 11, fill=rgba(BLUE))
        lay.rounded((l + 4, top + 3, l + s - 4, top + 12), 5, fill=(255, 255, 255, 34))
        # Eyes with highlights; closed on one frame. Sad brows, a small frown,
        # pink cheeks.
        ey = top + 18
        for side in (-1, 1):
            ex = cx + side * 8
            if i == 6:
                lay.line([(ex - 3.4, ey + 0.5), (ex, ey + 1.8), (ex + 3.4, ey + 0.5)], fill=(255, 255, 255, 255),
                         width=1.6)
            else:
                lay.ellipse((ex - 3.6, ey - 4, ex + 3.6, ey + 4), fill=(255, 255, 255, 255))
                lay.ellipse((ex - 2.2, ey - 1.8, ex + 2.2, ey + 3.2), fill=rgba(NAVY))
                lay.ellipse((ex - 1.2, ey - 1.4, ex + 0.4, ey + 0.2), fill=(255, 255, 255, 255))
            lay.line([(ex - side * 4.5, ey - 9), (ex + side * 3, ey - 6.6)], fill=(255, 255, 255, 255),
                     width=1.5)
            lay.ellipse((ex + side * 3 - 3.2, ey + 5.5, ex + side * 3 + 3.2, ey + 8.5),
                        fill=(255, 140, 170, 110))
        mouth = [(cx - 4.5 + k * 0.9, top + 31 - 2.4 * math.sin(math.pi * k / 10)) for k in range(11)]
        lay.line(mouth, fill=(255, 255, 255, 255), width=1.6)
        # A paw waving goodbye at her right side.
        wave = math.sin(phase * 2)
        px, py = l + s + 3 + wave * 1.5, top + 20 - 6 * (0.5 + 0.5 * wave)
        lay.line([(l + s - 3, top + 26), (px, py)], fill=rgba(BLUE_DARK), width=4)
        lay.ellipse((px - 3.6, py - 3.6, px + 3.6, py + 3.6), fill=rgba(BLUE))
        # The tear: wells up under her left eye, rolls down her cheek, fades.
        u = i / (n - 1)
        if u < 0.92:
            tx = cx - 8 - 3.2
            ty = ey + 6 + 20 * u * u
            r = 1.5 + 1.1 * min(u * 3, 1)
            alpha = int(255 * (1 - max(0.0, u - 0.62) / 0.3))
            col = (150, 215, 255, alpha)
            lay.ellipse((tx - r, ty - r, tx + r, ty + r), fill=col)
            lay.polygon([(tx - r * 0.85, ty - r * 0.45), (tx + r * 0.85, ty - r * 0.45), (tx, ty - r * 2.3)],
                        fill=col)
        frames.append(lay.result())
    return frames


def write_gif(frames, path, delay_ms=100):
    """GIF89a with one global palette that holds MASCOT_BG exactly, so the
    animation's background matches the picture under it."""
    w, h = frames[0].size
    sheet = Image.new("RGB", (w, h * len(frames)))
    for i, f in enumerate(frames):
        sheet.paste(f, (0, i * h))
    found = sheet.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    flat = found.getpalette()[:255 * 3]
    palette = [MASCOT_BG] + [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
    # Pillow's own mapping onto a given palette is approximate; this one is
    # exact, so the background keeps its index.
    nearest = {}

    def index(c):
        if c not in nearest:
            nearest[c] = min(range(len(palette)),
                             key=lambda i: sum((palette[i][k] - c[k]) ** 2 for k in range(3)))
        return nearest[c]

    indexed = []
    for f in frames:
        p = Image.new("P", (w, h))
        p.putpalette([v for c in palette for v in c])
        p.putdata([index(c) for c in f.getdata()])
        indexed.append(p)
    indexed[0].save(path, save_all=True, append_images=indexed[1:], duration=delay_ms, loop=0,
                    optimize=False, disposal=1)


# ---------------------------------------------------------------------------

def pictures():
    """(program, id, file name, maker) of every picture, in resource order."""
    return [
        ("installer", 110, "110.png", window_background),
        ("installer", 111, "111.png", primary_button),
        ("installer", 115, "115.png", lambda: folder_button("normal")),
        ("installer", 116, "116.png", lambda: folder_button("hot")),
        ("installer", 117, "117.png", lambda: folder_button("pushed")),
        ("installer", 118, "118.png", lambda: folder_button("disabled")),
        ("installer", 119, "119.png", folder_panel),
        ("installer", 121, "121.png", lambda: progress_track(538, 16, on_dark=True)),
        ("installer", 122, "122.png", lambda: banner(122)),
        ("installer", 123, "123.png", progress_fore),
        ("installer", 137, "137.png", lambda: banner(137)),
        ("uninstaller", 101, "101.png", uninstaller_background),
        ("uninstaller", 103, "103.png", secondary_button),
        ("uninstaller", 107, "107.png", lambda: progress_track(538, 16, on_dark=False)),
        ("uninstaller", 108, "108.png", progress_fore),
        ("uninstaller", 109, "109.png", product_mark),
        ("uninstaller", 110, "110.gif", mascot_frames),
        ("uninstaller", 120, "120.png", check_and_frame),
        ("uninstaller", 121, "121.png", uninstaller_side),
    ]


def save_png(img, path):
    # Opaque pictures are stored without alpha; no time stamps or text
    # chunks, so the bytes depend only on the pixels.
    if img.mode == "RGBA" and img.getchannel("A").getextrema() == (255, 255):
        img = img.convert("RGB")
    img.save(path, format="PNG", optimize=True)


def main(out):
    for program in ("installer", "uninstaller"):
        os.makedirs(os.path.join(out, program), exist_ok=True)
    rc = {"installer": [], "uninstaller": []}
    for program, rid, name, make in pictures():
        path = os.path.join(out, program, name)
        made = make()
        if name.endswith(".gif"):
            write_gif(made, path)
        else:
            save_png(made, path)
        rc[program].append('%d PNG "%s"' % (rid, os.path.abspath(path).replace("\\", "/")))
    for program, lines in rc.items():
        with open(os.path.join(out, program + "_artwork.rc"), "w", newline="\n") as f:
            f.write("// Generated by tools/make_artwork.py: the pictures of the %s's skin.\n" % program)
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_artwork.py OUTDIR")
    main(sys.argv[1])
