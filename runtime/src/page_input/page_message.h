#pragma once

#include <string>
#include <string_view>

#include "protocol/json_util.h"

namespace korvac::runtime {

// The cursors a page can ask for, as the system has them.
enum class PageCursor {
  Arrow, Hand, IBeam, Move, Cross, Wait, Progress, Help, NotAllowed,
  ResizeNS, ResizeWE, ResizeNESW, ResizeNWSE, None
};

// A CSS cursor keyword (as the page's computed style gives it); unknown
// keywords, and those the system has no cursor for, are the arrow.
PageCursor CursorFromCss(std::string_view keyword);

// A title as a tooltip shows it: at most kMaxTooltip characters, line breaks
// kept as one "\n", tabs as spaces, every other control and text-direction
// character dropped, words too long for a line broken, blank ends trimmed.
// Empty: no tooltip.
constexpr size_t kMaxTooltip = 1024;
std::wstring TooltipText(std::string_view utf8);

// One message of the page input script (its kind in "k"), checked and
// bounded; the page world has bounded its size already. Anything malformed
// is Kind::Invalid and is ignored.
struct PageMessage {
  enum class Kind { Invalid, Hover, Copy, Menu, Caret };
  Kind kind = Kind::Invalid;
  // Hover
  PageCursor cursor = PageCursor::Arrow;
  std::wstring title;  // as TooltipText made it
  // Copy
  std::wstring text;
  // Menu: where the page saw it (frame coordinates), what applies.
  bool top_frame = false;
  bool editable = false, selection = false, undo = false, redo = false;
  // Menu and Caret: coordinates, clamped to the page's possible extent.
  int x = 0, y = 0, width = 0, height = 0;
  bool has_caret = false;  // Caret: a focused field exists
};

constexpr size_t kMaxCopiedText = 1u << 20;  // characters put on the clipboard
PageMessage ParsePageMessage(const Json& body);

}  // namespace korvac::runtime
