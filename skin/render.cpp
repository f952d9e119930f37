/*
 * Draws pictures, colour fills, gradients, lines and frames into a device context. DrawImageString
 * parses an image string and fetches each picture from the host's cache. It hands each picture to
 * DrawPieces, which splits it into a middle (stretched, tiled or left out) and up to eight border
 * pieces, all passed to one PieceDrawer. The drawer writes unstretched pieces straight into lent
 * pixels when the innermost PixelTarget matches the context; otherwise it sets up a clip, a
 * stretching mode and a per-thread source context once and lets the platform blit or blend.
 * PixelTarget objects form a stack through g_pixel_target, so they must end in the reverse order
 * they began.
 */
#include "skin/render.h"

#include <algorithm>
#include <optional>

#include "skin/gdi_handles.h"
#include "skin/image_loader.h"
#include "skin/image_string.h"
#include "skin/pixels.h"
#include "skin/skin_host.h"

namespace SkinUI {
namespace Render {
namespace {

// A rectangle with zero or negative width or height, such as {5,5,5,9}, counts as empty. Border
// pieces whose sides cross over, when the borders are wider than the destination, end up here and
// are skipped.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The pixels lent by the innermost PixelTarget, if any.
const PixelTarget* g_pixel_target = nullptr;

// A context whose pixels the toolkit may write itself: its bitmap's pixels
// were lent (PixelTarget) and are still selected, logical coordinates map
// one to one onto them (moved by `offset`), and the drawing is clipped to
// one rectangle.
struct DirectTarget {
  // The lent pixels; `top` is the top row of the picture whichever way its rows lie in memory.
  PixelView pixels;
  POINT offset{};  // device = logical + offset
  RECT clip{};     // logical
};

// Fills `out` and returns true only when every condition holds: the innermost lent target belongs
// to `dc`, its bitmap is still the one selected, and the mapping is plain text mode with no world
// transform and no mirrored layout. The clip must also be one rectangle that is not empty once cut
// to the bitmap. Any failure leaves the pieces to the platform.
bool ReadDirectTarget(HDC dc, DirectTarget* out) {
  const PixelTarget* lent = g_pixel_target;
  if (lent == nullptr || lent->dc() != dc || ::GetCurrentObject(dc, OBJ_BITMAP) != lent->bitmap()) return false;
  if (::GetMapMode(dc) != MM_TEXT || ::GetGraphicsMode(dc) != GM_COMPATIBLE || ::GetLayout(dc) != 0) return false;
  out->pixels = lent->pixels();
  POINT viewport{};
  POINT window{};
  ::GetViewportOrgEx(dc, &viewport);
  ::GetWindowOrgEx(dc, &window);
  // The window origin is subtracted: with window origin (1,2) and viewport origin (0,0) the offset
  // is (-1,-2), so logical (3,5) lands on pixel (2,3).
  out->offset = POINT{viewport.x - window.x, viewport.y - window.y};
  // GetClipBox gives logical coordinates; a complex region such as a rounded clip, an empty one or
  // an error turns the direct path off.
  if (::GetClipBox(dc, &out->clip) != SIMPLEREGION) return false;
  // The bitmap's pixels in logical coordinates, so the clip kept here never reaches past the
  // buffer; an empty intersection returns false.
  const RECT bounds{-out->offset.x, -out->offset.y, out->pixels.width - out->offset.x,
                    out->pixels.height - out->offset.y};
  return ::IntersectRect(&out->clip, &out->clip, &bounds) != FALSE;
}

// Draws the pieces of one bitmap. Unstretched pieces go straight into the
// target's pixels when both bitmaps allow it (ReadDirectTarget): the
// platform's blend does the same work at several times the cost, and each
// memory context it needs costs the display driver a font set-up. The
// platform's context, clip and source context are made only when a piece
// needs them.
class PieceDrawer {
 public:
  // `pixels` is null when the picture's memory is not known (DrawBitmapPart); then every piece
  // goes through the platform.
  PieceDrawer(HDC dc, HBITMAP bitmap, const PixelView* pixels, const RECT& paint, bool blend, uint8_t fade)
      : dc_(dc), bitmap_(bitmap), paint_(paint), blend_(blend), fade_(fade) {
    if (pixels != nullptr && pixels->top != nullptr && ReadDirectTarget(dc, &target_)) {
      source_ = *pixels;
      ::GdiFlush();  // what the platform drew so far is in the pixels
      direct_ = true;
    }
  }

  // Draws source part s into destination d. A piece of equal size tries the direct path first; a
  // stretched piece, or one the direct path refuses, goes to the platform, whose context and clip
  // are set up on the first such piece.
  void Draw(const RECT& d, const RECT& s) {
    if (IsEmpty(d) || IsEmpty(s)) return;
    RECT visible;
    // A piece that misses the paint rectangle costs nothing, not even a source context.
    if (!::IntersectRect(&visible, &d, &paint_)) return;
    const int dw = d.right - d.left;
    const int dh = d.bottom - d.top;
    const int sw = s.right - s.left;
    const int sh = s.bottom - s.top;
    if (dw == sw && dh == sh && DrawDirect(d, s)) return;
    // From here on the platform draws. An unblended copy of equal size blits only its visible
    // part: with d {10,10,30,30} and paint {15,0,100,100} it copies 15 columns starting at s.left
    // + 5. A stretch draws the whole piece and relies on the clip.
    HDC source_dc = Platform();
    if (source_dc == nullptr) return;
    // AlphaBlend with AC_SRC_ALPHA reads the source as premultiplied, scales it by the constant
    // fade and draws the whole piece; the clip set by Platform keeps it inside paint.
    if (blend_) {
      ::AlphaBlend(dc_, d.left, d.top, dw, dh, source_dc, s.left, s.top, sw, sh,
                   BLENDFUNCTION{AC_SRC_OVER, 0, fade_, AC_SRC_ALPHA});
    } else if (dw == sw && dh == sh) {
      ::BitBlt(dc_, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top,
               source_dc, s.left + visible.left - d.left, s.top + visible.top - d.top, SRCCOPY);
    } else {
      ::StretchBlt(dc_, d.left, d.top, dw, dh, source_dc, s.left, s.top, sw, sh, SRCCOPY);
    }
  }

 private:
  // An unstretched piece blended or copied pixel by pixel; false when the
  // platform must draw it.
  bool DrawDirect(const RECT& d, const RECT& s) {
    if (!direct_) return false;
    // A source part that reaches past the lent picture's pixels is refused here and left to the
    // platform, which reads from the selected bitmap instead.
    if (s.left < 0 || s.top < 0 || s.right > source_.width || s.bottom > source_.height) return false;
    RECT visible;
    // True with nothing written when the piece lies outside paint or the target's clip: the piece
    // is done, and the platform must not draw it either.
    if (!::IntersectRect(&visible, &d, &paint_) || !::IntersectRect(&visible, &visible, &target_.clip)) return true;
    const int width = visible.right - visible.left;
    const int height = visible.bottom - visible.top;
    // The device row is visible.top + offset.y. The pitch may be negative for bottom-up rows, so
    // stepping by pitch still moves one row down the picture.
    uint32_t* out =
        target_.pixels.top + (visible.top + target_.offset.y) * target_.pixels.pitch + (visible.left + target_.offset.x);
    // The source starts as far into s as visible lies into d: visible.left - d.left columns and
    // visible.top - d.top rows in.
    const uint32_t* in = source_.top + (s.top + visible.top - d.top) * source_.pitch + (s.left + visible.left - d.left);
    if (blend_) {
      BlendPremultiplied(out, target_.pixels.pitch, in, source_.pitch, width, height, fade_);
      return true;
    }
    // Without blending, fade is 255 and the picture is opaque, so a plain row copy gives what
    // SRCCOPY would.
    for (int y = 0; y < height; ++y, out += target_.pixels.pitch, in += source_.pitch) std::copy(in, in + width, out);
    return true;
  }

  // Made on the first piece the platform draws and kept for the rest. The clip, stretching mode
  // and brush origin are set once, then the bitmap is selected into the shared source context.
  // Returns null when no source context exists.
  HDC Platform() {
    if (!select_) {
      if (stretch_) return nullptr;  // no source context could be had before
      // Stretched pieces are drawn whole; the clip keeps them to the paint
      // rectangle.
      stretch_.emplace(dc_, paint_);
      HDC source = SourceContext();
      if (source == nullptr) return nullptr;
      select_.emplace(source, bitmap_);
    }
    return SourceContext();
  }

  // One memory context per thread holds the pictures the platform draws
  // from: a new context costs the display driver a font set-up each time.
  static HDC SourceContext() {
    // Created on first use in each thread with CreateCompatibleDC(nullptr), so it is compatible
    // with the screen, and kept until the thread ends. Each PieceDrawer selects its own bitmap
    // into it through select_ for as long as the drawer lives.
    thread_local UniqueMemoryDc source(::CreateCompatibleDC(nullptr));
    return source.get();
  }

  // The target's clip, stretching mode and brush origin while the platform
  // draws, put back afterwards without RestoreDC (see ScopedClip).
  class StretchSetup {
   public:
    // Members start in declaration order: the clip first, then HALFTONE, whose previous mode is
    // kept to put back. The brush origin is reset after HALFTONE is chosen, as the platform asks
    // of that mode, and the old origin is saved.
    StretchSetup(HDC dc, const RECT& paint)
        : dc_(dc), clip_(dc, DeviceRect(dc, paint)), mode_(::SetStretchBltMode(dc, HALFTONE)) {
      ::SetBrushOrgEx(dc, 0, 0, &origin_);
    }
    // The body runs before clip_ is destroyed, so the clip is the last setting put back.
    ~StretchSetup() {
      ::SetBrushOrgEx(dc_, origin_.x, origin_.y, nullptr);
      // SetStretchBltMode returns 0 when it fails, and then there is no old mode to restore.
      if (mode_ != 0) ::SetStretchBltMode(dc_, mode_);
    }

   private:
    // Clip regions are in device units. LPtoDP maps the rectangle's two corners, read as two
    // POINTs, so a moved window origin or viewport still clips to the right pixels.
    static RECT DeviceRect(HDC dc, RECT rect) {
      ::LPtoDP(dc, reinterpret_cast<POINT*>(&rect), 2);
      return rect;
    }
    HDC dc_;
    ScopedClip clip_;
    int mode_;
    POINT origin_{};
  };

  HDC dc_;
  HBITMAP bitmap_;
  // Held by reference, so the drawer must not outlive the caller's paint rectangle; in DrawPieces
  // both live for the one call.
  const RECT& paint_;
  // True when the picture has alpha or fade is below 255; false means every pixel is drawn opaque.
  bool blend_;
  uint8_t fade_;
  // Set only when the constructor found both picture pixels and a direct target.
  bool direct_ = false;
  DirectTarget target_;
  PixelView source_;
  // Destroyed in reverse: the bitmap leaves the source context, then the
  // target's settings are put back.
  std::optional<StretchSetup> stretch_;
  std::optional<ScopedSelect> select_;
};

}  // namespace

namespace {

// Splits dest and source into a middle and up to eight border pieces of widths corner.left, top,
// right and bottom. All pieces go to one PieceDrawer, so the context and clip are set up once for
// them all.
void DrawPieces(HDC dc, HBITMAP bitmap, const PixelView* pixels, bool alpha, const RECT& dest, const RECT& paint,
                const RECT& source, const RECT& corner, uint8_t fade, bool hole, bool xtiled, bool ytiled) {
  if (dc == nullptr || bitmap == nullptr) return;
  RECT visible;
  if (!::IntersectRect(&visible, &dest, &paint)) return;
  PieceDrawer draw(dc, bitmap, pixels, paint, alpha || fade < 255, fade);

  // Without borders, hole or tiling, the whole source goes into dest as one piece, stretched when
  // the sizes differ.
  const bool plain = corner.left == 0 && corner.top == 0 && corner.right == 0 && corner.bottom == 0;
  if (plain && !hole && !xtiled && !ytiled) {
    draw.Draw(dest, source);
    return;
  }

  // The middle: dest and source less the corners.
  const RECT dm{dest.left + corner.left, dest.top + corner.top, dest.right - corner.right,
                dest.bottom - corner.bottom};
  const RECT sm{source.left + corner.left, source.top + corner.top, source.right - corner.right,
                source.bottom - corner.bottom};
  // With hole, or when the borders leave no middle, only the border pieces are drawn.
  if (!hole && !IsEmpty(dm) && !IsEmpty(sm)) {
    const int tile_w = sm.right - sm.left;
    const int tile_h = sm.bottom - sm.top;
    // Only the tiles that meet the paint rectangle are drawn, so that a
    // tiny tile over a large area costs no more than the area shown.
    RECT shown;
    // If the middle misses paint, an empty rectangle at dm's corner makes every loop below run
    // zero times.
    if (!::IntersectRect(&shown, &dm, &paint)) shown = RECT{dm.left, dm.top, dm.left, dm.top};
    // Snaps down to the tile edge at or left of shown.left, counted from dm.left. With dm.left 1,
    // tile width 2 and shown.left 10, (10 - 1) / 2 * 2 = 8, so tiles start at 9. shown.left is
    // never left of dm.left, so the division truncates like a floor.
    const int first_x = dm.left + (shown.left - dm.left) / tile_w * tile_w;
    const int first_y = dm.top + (shown.top - dm.top) / tile_h * tile_h;
    if (xtiled && ytiled) {
      for (int y = first_y; y < shown.bottom; y += tile_h) {
        // The last row and column of tiles are cut short and take the top-left part of the tile,
        // not a squeezed whole tile.
        const int h = std::min(tile_h, static_cast<int>(dm.bottom) - y);
        for (int x = first_x; x < shown.right; x += tile_w) {
          const int w = std::min(tile_w, static_cast<int>(dm.right) - x);
          draw.Draw(RECT{x, y, x + w, y + h}, RECT{sm.left, sm.top, sm.left + w, sm.top + h});
        }
      }
    } else if (xtiled) {
      // Tiled across only: each tile spans the middle's full height, stretched from the tile's
      // height.
      for (int x = first_x; x < shown.right; x += tile_w) {
        const int w = std::min(tile_w, static_cast<int>(dm.right) - x);
        draw.Draw(RECT{x, dm.top, x + w, dm.bottom}, RECT{sm.left, sm.top, sm.left + w, sm.bottom});
      }
    } else if (ytiled) {
      for (int y = first_y; y < shown.bottom; y += tile_h) {
        const int h = std::min(tile_h, static_cast<int>(dm.bottom) - y);
        draw.Draw(RECT{dm.left, y, dm.right, y + h}, RECT{sm.left, sm.top, sm.right, sm.top + h});
      }
    } else {
      // Neither axis tiled: the middle is stretched once.
      draw.Draw(dm, sm);
    }
  }

  // The eight border pieces: corners keep their size, edges stretch along.
  const RECT& d = dest;
  const RECT& s = source;
  const RECT& k = corner;
  // A corner needs both of its sizes; an edge needs only its own and stretches along its side.
  // When the borders exceed dest, pieces turn inverted and Draw drops them.
  if (k.left > 0 && k.top > 0)
    draw.Draw(RECT{d.left, d.top, d.left + k.left, d.top + k.top}, RECT{s.left, s.top, s.left + k.left, s.top + k.top});
  if (k.top > 0)
    draw.Draw(RECT{d.left + k.left, d.top, d.right - k.right, d.top + k.top},
              RECT{s.left + k.left, s.top, s.right - k.right, s.top + k.top});
  if (k.right > 0 && k.top > 0)
    draw.Draw(RECT{d.right - k.right, d.top, d.right, d.top + k.top}, RECT{s.right - k.right, s.top, s.right, s.top + k.top});
  if (k.left > 0)
    draw.Draw(RECT{d.left, d.top + k.top, d.left + k.left, d.bottom - k.bottom},
              RECT{s.left, s.top + k.top, s.left + k.left, s.bottom - k.bottom});
  if (k.right > 0)
    draw.Draw(RECT{d.right - k.right, d.top + k.top, d.right, d.bottom - k.bottom},
              RECT{s.right - k.right, s.top + k.top, s.right, s.bottom - k.bottom});
  if (k.left > 0 && k.bottom > 0)
    draw.Draw(RECT{d.left, d.bottom - k.bottom, d.left + k.left, d.bottom},
              RECT{s.left, s.bottom - k.bottom, s.left + k.left, s.bottom});
  if (k.bottom > 0)
    draw.Draw(RECT{d.left + k.left, d.bottom - k.bottom, d.right - k.right, d.bottom},
              RECT{s.left + k.left, s.bottom - k.bottom, s.right - k.right, s.bottom});
  if (k.right > 0 && k.bottom > 0)
    draw.Draw(RECT{d.right - k.right, d.bottom - k.bottom, d.right, d.bottom},
              RECT{s.right - k.right, s.bottom - k.bottom, s.right, s.bottom});
}

}  // namespace

// Pushes this target onto the stack of lent pixels; drawing with its dc may now go direct.
PixelTarget::PixelTarget(HDC dc, HBITMAP bitmap, PixelView pixels)
    : dc_(dc), bitmap_(bitmap), pixels_(pixels), outer_(g_pixel_target) {
  g_pixel_target = this;
}

// Pops back to the outer target, so targets must end in the reverse order they began.
PixelTarget::~PixelTarget() { g_pixel_target = outer_; }

void DrawBitmapPart(HDC dc, HBITMAP bitmap, bool alpha, const RECT& dest, const RECT& paint,
                    const RECT& source, const RECT& corner, uint8_t fade, bool hole, bool xtiled,
                    bool ytiled) {
  // No pixels are passed, so every piece is drawn by the platform.
  DrawPieces(dc, bitmap, nullptr, alpha, dest, paint, source, corner, fade, hole, xtiled, ytiled);
}

void DrawImageInfo(HDC dc, const TImageInfo& image, const RECT& dest, const RECT& paint, const RECT& source,
                   const RECT& corner, uint8_t fade, bool hole, bool xtiled, bool ytiled) {
  // The pitch equals the width, so the cached picture's rows lie top-down one after another. Both
  // the direct blend and AlphaBlend read them as premultiplied.
  const PixelView pixels{image.bits, image.width, image.width, image.height};
  DrawPieces(dc, static_cast<HBITMAP>(image.bitmap.get()), &pixels, image.alpha, dest, paint, source, corner,
             fade, hole, xtiled, ytiled);
}

bool DrawImageString(HDC dc, CSkinHostUI* host, const RECT& item, const RECT& paint, const char* image,
                     const char* modifier) {
  if (dc == nullptr || host == nullptr) return false;
  // Each picture the string describes is drawn in turn. A picture the host cannot supply is
  // skipped without error, and the result stays true.
  for (const ImageDraw& draw : ParseImageString(image, modifier, FromRect(item))) {
    const TImageInfo* info =
        host->GetImageEx(draw.name.c_str(), draw.type.empty() ? nullptr : draw.type.c_str(), draw.mask, draw.gray);
    if (info == nullptr) continue;
    RECT source = ToRect(draw.source);
    // A zero source means the whole picture, and any source is then cut to the picture.
    // {0,0,500,500} on a 10 x 10 picture becomes {0,0,10,10}; {8,8,12,12} on a 4 x 4 picture
    // becomes empty and draws nothing.
    if (draw.source.IsZero()) source = RECT{0, 0, info->width, info->height};
    source.left = std::max<LONG>(source.left, 0);
    source.top = std::max<LONG>(source.top, 0);
    source.right = std::min<LONG>(source.right, info->width);
    source.bottom = std::min<LONG>(source.bottom, info->height);
    const RECT dest = ToRect(draw.dest);
    RECT meet;
    // Skipped unless dest meets the item and, tested separately, also meets paint.
    if (!::IntersectRect(&meet, &dest, &item) || !::IntersectRect(&meet, &dest, &paint)) continue;
    DrawImageInfo(dc, *info, dest, paint, source, ToRect(draw.corner), draw.fade, draw.hole, draw.xtiled,
                  draw.ytiled);
  }
  return true;
}

void DrawColor(HDC dc, const RECT& rect, uint32_t color) {
  const uint32_t alpha = color >> 24;
  if (alpha == 0 || IsEmpty(rect)) return;
  // For an opaque colour, ExtTextOutA with ETO_OPAQUE and no text fills the rectangle with the
  // background colour, with no brush needed.
  if (alpha == 255) {
    ::SetBkColor(dc, ToColorRef(color));
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    return;
  }
  // For a translucent colour, one premultiplied pixel is stretched by AlphaBlend over the
  // rectangle. For 0x80000000 over white, each channel becomes 255 * (1 - 128 / 255) = 127.
  uint32_t* bits = nullptr;
  UniqueGdiObject pixel = CreatePremultipliedBitmap(1, 1, &bits);
  if (!pixel) return;
  // Premultiplied by alpha: 0x80FF0000 gives red 255 * 128 / 255 = 128.
  const uint32_t r = ((color >> 16) & 0xFF) * alpha / 255;
  const uint32_t g = ((color >> 8) & 0xFF) * alpha / 255;
  const uint32_t b = (color & 0xFF) * alpha / 255;
  *bits = (alpha << 24) | (r << 16) | (g << 8) | b;
  UniqueMemoryDc source(::CreateCompatibleDC(dc));
  ScopedSelect select(source.get(), pixel.get());
  ::AlphaBlend(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source.get(), 0, 0, 1, 1,
               BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}

void DrawGradient(HDC dc, const RECT& rect, uint32_t first, uint32_t second, bool vertical) {
  // The mean of the two alphas, truncated: 255 and 0 give 127, while 1 and 0 give 0 and draw
  // nothing. The gradient itself is always drawn opaque.
  const uint32_t alpha = ((first >> 24) + (second >> 24)) / 2;
  if (alpha == 0 || IsEmpty(rect)) return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // COLOR16 holds 16 bits per channel, so each 8-bit value goes into the high byte; the alpha is
  // full.
  auto vertex = [](LONG x, LONG y, uint32_t c) {
    return TRIVERTEX{x, y, static_cast<COLOR16>(((c >> 16) & 0xFF) << 8), static_cast<COLOR16>(((c >> 8) & 0xFF) << 8),
                     static_cast<COLOR16>((c & 0xFF) << 8), 0xFF00};
  };
  // One rectangle from vertex 0 at the top-left to vertex 1 at the bottom-right. The vertical mode
  // changes colour from top to bottom.
  GRADIENT_RECT shape{0, 1};
  const ULONG mode = vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H;
  if (alpha == 255) {
    TRIVERTEX v[2] = {vertex(rect.left, rect.top, first), vertex(rect.right, rect.bottom, second)};
    ::GradientFill(dc, v, 2, &shape, 1, mode);
    return;
  }
  // Drawn opaque off screen, then blended at the mean opacity.
  uint32_t* bits = nullptr;
  // The gradient is drawn at the bitmap's origin. AlphaBlend with AlphaFormat 0 then applies only
  // the constant alpha and ignores the bitmap's alpha byte.
  UniqueGdiObject bitmap = CreatePremultipliedBitmap(width, height, &bits);
  if (!bitmap) return;
  UniqueMemoryDc off(::CreateCompatibleDC(dc));
  ScopedSelect select(off.get(), bitmap.get());
  TRIVERTEX v[2] = {vertex(0, 0, first), vertex(width, height, second)};
  ::GradientFill(off.get(), v, 2, &shape, 1, mode);
  ::AlphaBlend(dc, rect.left, rect.top, width, height, off.get(), 0, 0, width, height,
               BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0});
}

// Draws with a geometric pen of width `size`, with `style` or'ed in, from the top-left to the
// bottom-right corner; the current position is put back afterwards.
void DrawLine(HDC dc, const RECT& rect, int size, uint32_t color, int style) {
  LOGBRUSH brush{BS_SOLID, ToColorRef(color), 0};
  UniqueGdiObject pen(::ExtCreatePen(PS_GEOMETRIC | static_cast<DWORD>(style), static_cast<DWORD>(size), &brush, 0, nullptr));
  if (!pen) return;
  ScopedSelect select(dc, pen.get());
  POINT old;
  ::MoveToEx(dc, rect.left, rect.top, &old);
  ::LineTo(dc, rect.right, rect.bottom);
  ::MoveToEx(dc, old.x, old.y, nullptr);
}

void DrawRect(HDC dc, const RECT& rect, int size, uint32_t color) {
  // PS_INSIDEFRAME keeps a wide pen within rect, and the hollow brush leaves the inside unfilled.
  UniqueGdiObject pen(::CreatePen(PS_SOLID | PS_INSIDEFRAME, size, ToColorRef(color)));
  if (!pen) return;
  ScopedSelect select_pen(dc, pen.get());
  ScopedSelect select_brush(dc, ::GetStockObject(HOLLOW_BRUSH));
  ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
}

// `width` and `height` give the size of the corner ellipse; the pen and brush are as in DrawRect.
void DrawRoundRect(HDC dc, const RECT& rect, int width, int height, int size, uint32_t color) {
  UniqueGdiObject pen(::CreatePen(PS_SOLID | PS_INSIDEFRAME, size, ToColorRef(color)));
  if (!pen) return;
  ScopedSelect select_pen(dc, pen.get());
  ScopedSelect select_brush(dc, ::GetStockObject(HOLLOW_BRUSH));
  ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, width, height);
}

}  // namespace Render
}  // namespace SkinUI
