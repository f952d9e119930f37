#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/gdi_handles.h"
#include "pickers/select_list.h"

namespace korvac::runtime {

// The open list of a drop-down <select>: a window of its own class
// ("KorvacSelectList") owned by the browser window, which keeps the focus
// and hands the list its keyboard, wheel and clicks (OnOwnerMessage). The
// list never takes the activation. It ends once, through the callback: with
// the chosen option's index, or with nothing when it was cancelled (Escape,
// a click elsewhere, the owner losing the focus, moving or changing size).
class SelectPopup {
 public:
  static const wchar_t kClassName[];
  using Done = std::function<void(std::optional<int> option)>;

  // anchor: the select's box on the screen. scale: the page's zoom.
  static std::unique_ptr<SelectPopup> Show(HWND owner, SelectList list, const RECT& anchor,
                                           double scale, Done done);
  ~SelectPopup();
  SelectPopup(const SelectPopup&) = delete;
  SelectPopup& operator=(const SelectPopup&) = delete;

  HWND hwnd() const { return window_.get(); }
  bool finished() const { return !done_; }
  // The owner's messages while the list is open; true when the list took
  // the message (the page does not get it).
  bool OnOwnerMessage(UINT msg, WPARAM wp, LPARAM lp);
  // Ends the list without a choice (the page went away, the browser closes).
  void Cancel() { Finish(std::nullopt); }

 private:
  SelectPopup(HWND owner, SelectList list, Done done);
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  bool Create(const RECT& anchor, double scale);
  void Paint();
  void Finish(std::optional<int> option);
  void ChooseRow(int row);
  void SetHot(int row, bool scroll_into_view);
  void ScrollTo(int top);
  int RowAt(POINT client_point) const;
  bool OverList(POINT screen_point) const;
  bool Key(WPARAM vk);
  void TypeAhead(wchar_t c);
  int ContentWidth(HDC dc);

  HWND owner_;
  SelectList list_;
  Done done_;
  korvac::UniqueWindow window_;
  korvac::UniqueGdiObject font_;
  korvac::UniqueGdiObject group_font_;
  int row_height_ = 20;
  int padding_ = 6;
  int indent_ = 12;
  int visible_rows_ = 1;
  int top_ = 0;   // first row shown
  int hot_ = -1;  // the highlighted row: under the mouse or moved to by keys
  std::wstring typed_;
  DWORD typed_at_ = 0;
};

}  // namespace korvac::runtime
