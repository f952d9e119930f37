#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/json_util.h"

namespace korvac::runtime {

// What a drop-down <select> shows in its list, as the page described it, and
// the list's keyboard logic. Plain data: the window that shows it is
// SelectPopup. Everything here came from a page, so it is bounded and cleaned
// when read (FromMessage) and every index is checked where it is used.
class SelectList {
 public:
  struct Row {
    std::wstring text;
    int option = -1;        // the option's index in the select; -1 for a group's label
    bool disabled = false;  // shown grey, cannot be chosen
    bool in_group = false;  // indented under its group's label
  };

  // Bounds on what a page can make the list hold.
  static constexpr size_t kMaxRows = 110000;
  static constexpr size_t kMaxText = 300;  // characters of one row

  // The rows of a page's message ("items": one string per row, a hex flag
  // digit then the text: 1 disabled, 2 a group's label, 4 in a group, 8 a
  // hidden option; every option in order; "sel": the selected option). Rows
  // beyond the bound are dropped, texts cut and their control characters
  // made spaces. Nothing when the message is malformed (the options could
  // not be counted) or shows no row at all.
  static std::optional<SelectList> FromMessage(const Json& message);

  const std::vector<Row>& rows() const { return rows_; }
  int selected_option() const { return selected_option_; }
  bool Selectable(int row) const;
  // The row of an option (the current one when the list opens); -1 if none.
  int RowOfOption(int option) const;

  // Keyboard moves from a row: the nearest selectable row in the direction,
  // or the row itself when there is none. step > 1 moves by pages and lands
  // on the nearest selectable row on the way, as list boxes do.
  int Move(int from, int step) const;
  int First() const;
  int Last() const;
  // Type-ahead: the next selectable row after from (wrapping) whose text
  // starts with prefix, ignoring case; -1 when none does. A prefix of one
  // letter repeated ("aaa") cycles through the rows starting with it.
  int Find(int from, const std::wstring& prefix) const;

 private:
  std::vector<Row> rows_;
  int selected_option_ = -1;
};

// Where a list of rows goes on the screen, in pixels: below its element when
// it fits there (above when there is more room above), inside the work area
// of the element's monitor, at least as wide as the element and at most as
// wide as the work area, as many rows tall as it may be (at most max_rows).
struct ListPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  int visible_rows = 0;
  bool scrolls = false;  // not every row fits: the list shows its scroll bar
  bool above = false;
};
struct PlacementInput {
  int anchor_left = 0, anchor_top = 0, anchor_right = 0, anchor_bottom = 0;
  int work_left = 0, work_top = 0, work_right = 0, work_bottom = 0;
  int content_width = 0;  // the widest row, padding included
  int row_height = 1;
  int rows = 0;
  int max_rows = 20;
  int border = 1;  // each side of the frame
  int scrollbar_width = 0;
};
ListPlacement PlaceList(const PlacementInput& in);

}  // namespace korvac::runtime
