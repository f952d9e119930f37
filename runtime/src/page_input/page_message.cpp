/*
 * Turns the page script's JSON messages into bounded PageMessage values. ParsePageMessage picks
 * the kind from "k" and reads only that kind's fields. It maps CSS cursor keywords through a fixed
 * table, cleans titles with TooltipText, cuts copied text and clamps coordinates. A non-object or
 * an unknown kind comes back as Invalid with default fields.
 */
#include "page_input/page_message.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"

namespace korvac::runtime {
namespace {

struct CursorName {
  std::string_view css;
  PageCursor cursor;
};

// Several keywords share one cursor; CursorFromCss scans in order, and the first exact,
// case-sensitive match wins.
const CursorName kCursors[] = {
    {"default", PageCursor::Arrow},        {"pointer", PageCursor::Hand},
    {"text", PageCursor::IBeam},           {"vertical-text", PageCursor::IBeam},
    {"move", PageCursor::Move},            {"all-scroll", PageCursor::Move},
    {"crosshair", PageCursor::Cross},      {"cell", PageCursor::Cross},
    {"wait", PageCursor::Wait},            {"progress", PageCursor::Progress},
    {"help", PageCursor::Help},            {"not-allowed", PageCursor::NotAllowed},
    {"no-drop", PageCursor::NotAllowed},   {"n-resize", PageCursor::ResizeNS},
    {"s-resize", PageCursor::ResizeNS},    {"ns-resize", PageCursor::ResizeNS},
    {"row-resize", PageCursor::ResizeNS},  {"e-resize", PageCursor::ResizeWE},
    {"w-resize", PageCursor::ResizeWE},    {"ew-resize", PageCursor::ResizeWE},
    {"col-resize", PageCursor::ResizeWE},  {"ne-resize", PageCursor::ResizeNESW},
    {"sw-resize", PageCursor::ResizeNESW}, {"nesw-resize", PageCursor::ResizeNESW},
    {"nw-resize", PageCursor::ResizeNWSE}, {"se-resize", PageCursor::ResizeNWSE},
    {"nwse-resize", PageCursor::ResizeNWSE}, {"none", PageCursor::None},
};

// Characters of a tooltip line without a space.
constexpr size_t kMaxUnbroken = 32;

// Page coordinates beyond any real window are clamped, never trusted.
constexpr double kMaxCoordinate = 100000;

// Non-finite values become 0, and the rest are clamped to ±100000 before truncation, so the cast
// cannot overflow int. E.g. 250000.7 gives 100000 and -3.9 gives -3.
int Coordinate(const Json& j, const char* key) {
  double v = Num(j, key, 0);
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate));
}

bool IsDirectionControl(wchar_t c) {
  return (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

PageCursor CursorFromCss(std::string_view keyword) {
  for (const CursorName& c : kCursors)
    if (c.css == keyword) return c.cursor;
  return PageCursor::Arrow;
}

std::wstring TooltipText(std::string_view utf8) {
  // Enough of the source for the longest title shown, whatever its encoding.
  std::wstring in = Utf8ToWide(utf8.substr(0, kMaxTooltip * 4));
  std::wstring out;
  out.reserve(std::min(in.size(), kMaxTooltip));
  size_t run = 0;  // characters since the last place a line may break
  // The loop stops once kMaxTooltip units are written; CR LF, a lone CR and a lone LF each become
  // one newline.
  for (size_t i = 0; i < in.size() && out.size() < kMaxTooltip; ++i) {
    wchar_t c = in[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < in.size() && in[i + 1] == L'\n') ++i;
      out += L'\n';
      run = 0;
    } else if (c == L'\t' || c == L' ') {
      out += L' ';
      run = 0;
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || IsDirectionControl(c)) {
      continue;
    } else {
      // The system wraps only between words: a longer word is broken here,
      // or the tooltip would run off the screen (never inside a pair).
      const bool second_half = c >= 0xDC00 && c <= 0xDFFF;
      // A low surrogate is not counted, so a pair counts once and a break never splits it. E.g.
      // with 40 letters and no space, the 33rd starts a new line and the run restarts at 1.
      if (!second_half && ++run > kMaxUnbroken) {
        // If the newline and the character would not both fit, output ends here.
        if (out.size() + 2 > kMaxTooltip) break;
        out += L'\n';
        run = 1;
      }
      out += c;
    }
  }
  // A cut must not leave half of a character outside the BMP.
  if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF) out.pop_back();
  // Spaces and newlines at both ends are trimmed; a title of only such characters gives an empty
  // string, meaning no tooltip.
  const wchar_t* blank = L" \n";
  size_t first = out.find_first_not_of(blank);
  if (first == std::wstring::npos) return {};
  size_t last = out.find_last_not_of(blank);
  return out.substr(first, last - first + 1);
}

PageMessage ParsePageMessage(const Json& j) {
  PageMessage m;
  if (!j.is_object()) return m;
  const std::string type = Str(j, "k");
  if (type == "hover") {
    m.kind = PageMessage::Kind::Hover;
    m.cursor = CursorFromCss(Str(j, "cursor"));
    m.title = TooltipText(Str(j, "title"));
  } else if (type == "copy") {
    m.kind = PageMessage::Kind::Copy;
    m.text = Utf8ToWide(Str(j, "text"));
    // Text is cut to kMaxCopiedText UTF-16 units, and a trailing high surrogate is dropped so that
    // no half pair is copied.
    if (m.text.size() > kMaxCopiedText) {
      m.text.resize(kMaxCopiedText);
      if (m.text.back() >= 0xD800 && m.text.back() <= 0xDBFF) m.text.pop_back();
    }
  } else if (type == "menu") {
    m.kind = PageMessage::Kind::Menu;
    m.top_frame = Bool(j, "top");
    m.editable = Bool(j, "editable");
    m.selection = Bool(j, "selection");
    m.undo = Bool(j, "undo");
    m.redo = Bool(j, "redo");
    m.x = Coordinate(j, "x");
    m.y = Coordinate(j, "y");
  } else if (type == "caret") {
    m.kind = PageMessage::Kind::Caret;
    // has_caret needs both x and y to be numbers; width and height are never negative, so the
    // caret rectangle is never inverted.
    m.has_caret = Field(j, "x").is_number() && Field(j, "y").is_number();
    m.x = Coordinate(j, "x");
    m.y = Coordinate(j, "y");
    m.width = std::max(0, Coordinate(j, "w"));
    m.height = std::max(0, Coordinate(j, "h"));
  }
  return m;
}

}  // namespace korvac::runtime
