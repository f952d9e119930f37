#include "pickers/select_list.h"

#include <algorithm>
#include <cwctype>

#include "common/text.h"

namespace korvac::runtime {
namespace {

// Control characters (a page's tabs, newlines, bidi overrides) would break
// a row's single line or reorder what the user reads: they become spaces.
std::wstring CleanText(const std::string& utf8) {
  std::wstring text = Utf8ToWide(utf8.size() > 4 * SelectList::kMaxText
                                     ? utf8.substr(0, 4 * SelectList::kMaxText)
                                     : utf8);
  if (text.size() > SelectList::kMaxText) text.resize(SelectList::kMaxText);
  // A cut between the halves of a surrogate pair leaves half a character.
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  for (wchar_t& c : text) {
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
                      c == 0x200E || c == 0x200F;
    if (control || bidi) c = L' ';
  }
  return text;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  // Leading spaces of an option do not count, as a browser's list ignores them.
  size_t start = text.find_first_not_of(L' ');
  if (start == std::wstring::npos || text.size() - start < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::towlower(text[start + i]) != std::towlower(prefix[i])) return false;
  return true;
}

}  // namespace

std::optional<SelectList> SelectList::FromMessage(const Json& message) {
  const Json& items = Field(message, "items");
  if (!items.is_array()) return std::nullopt;
  SelectList list;
  list.selected_option_ = static_cast<int>(Int(message, "sel", -1));
  int option = 0;  // every option has its item, in order
  for (const Json& item : items) {
    if (list.rows_.size() >= kMaxRows) break;
    if (!item.is_string()) return std::nullopt;  // the options' count is lost
    const std::string& text = item.get_ref<const std::string&>();
    const char flag = text.empty() ? '?' : text[0];
    const int flags = flag >= '0' && flag <= '9'   ? flag - '0'
                      : flag >= 'a' && flag <= 'f' ? flag - 'a' + 10
                                                   : -1;
    if (flags < 0) return std::nullopt;
    Row row;
    row.disabled = (flags & 1) != 0;
    row.in_group = (flags & 4) != 0;
    if (flags & 2) {
      row.option = -1;  // a group's label is never chosen
    } else {
      row.option = option++;
      if (flags & 8) continue;  // hidden: counted, not shown
    }
    row.text = CleanText(text.substr(1));
    list.rows_.push_back(std::move(row));
  }
  if (list.rows_.empty()) return std::nullopt;
  return list;
}

bool SelectList::Selectable(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) && rows_[row].option >= 0 &&
         !rows_[row].disabled;
}

int SelectList::RowOfOption(int option) const {
  if (option < 0) return -1;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].option == option) return static_cast<int>(i);
  return -1;
}

int SelectList::Move(int from, int step) const {
  const int count = static_cast<int>(rows_.size());
  if (count == 0 || step == 0) return from;
  const int dir = step > 0 ? 1 : -1;
  if (from < 0 || from >= count) return dir > 0 ? First() : Last();
  int target = std::clamp(from + step, 0, count - 1);
  // The nearest selectable row at the target, looking back towards from
  // first (a page move stops short rather than overshoot), then beyond it.
  for (int r = target; r != from; r -= dir)
    if (Selectable(r)) return r;
  for (int r = target + dir; r >= 0 && r < count; r += dir)
    if (Selectable(r)) return r;
  return from;
}

int SelectList::First() const {
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
    if (Selectable(r)) return r;
  return -1;
}

int SelectList::Last() const {
  for (int r = static_cast<int>(rows_.size()) - 1; r >= 0; --r)
    if (Selectable(r)) return r;
  return -1;
}

int SelectList::Find(int from, const std::wstring& prefix) const {
  const int count = static_cast<int>(rows_.size());
  if (prefix.empty() || count == 0) return -1;
  std::wstring search = prefix;
  // "aaa" is the letter a pressed three times: the next row starting with a.
  if (search.size() > 1 &&
      std::all_of(search.begin(), search.end(), [&](wchar_t c) {
        return std::towlower(c) == std::towlower(search[0]);
      }))
    search.resize(1);
  // A longer search stays on the current row while it still matches; a
  // single letter moves on to the next.
  const int start = search.size() > 1 && from >= 0 ? from : from + 1;
  for (int i = 0; i < count; ++i) {
    int r = ((start + i) % count + count) % count;
    if (Selectable(r) && StartsWith(rows_[r].text, search)) return r;
  }
  return -1;
}

ListPlacement PlaceList(const PlacementInput& in) {
  ListPlacement out;
  const int row_height = std::max(1, in.row_height);
  const int frame = 2 * std::max(0, in.border);
  const int space_below = in.work_bottom - in.anchor_bottom - frame;
  const int space_above = in.anchor_top - in.work_top - frame;
  const int wanted_rows = std::clamp(in.rows, 1, std::max(1, in.max_rows));
  const int rows_below = std::max(0, space_below / row_height);
  const int rows_above = std::max(0, space_above / row_height);
  // Below when the list fits there, or when below has at least the room above has.
  out.above = rows_below < wanted_rows && rows_above > rows_below;
  out.visible_rows = std::clamp(std::min(wanted_rows, out.above ? rows_above : rows_below), 1,
                                wanted_rows);
  out.scrolls = out.visible_rows < in.rows;
  out.height = out.visible_rows * row_height + frame;

  const int work_width = std::max(1, in.work_right - in.work_left);
  const int anchor_width = std::max(0, in.anchor_right - in.anchor_left);
  int width = in.content_width + frame + (out.scrolls ? in.scrollbar_width : 0);
  out.width = std::min(std::max(width, anchor_width), work_width);
  out.x = std::clamp(in.anchor_left, in.work_left, in.work_right - out.width);
  out.y = out.above ? in.anchor_top - out.height : in.anchor_bottom;
  // An element partly off the work area still gets a list inside it.
  out.y = std::clamp(out.y, in.work_top, std::max(in.work_top, in.work_bottom - out.height));
  return out;
}

}  // namespace korvac::runtime
