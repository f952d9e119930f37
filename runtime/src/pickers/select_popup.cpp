/*
 * Builds and runs the on-screen list of a drop-down select. Show constructs the object and calls
 * Create, which makes the fonts, measures rows, asks PlaceList where the list goes and creates the
 * window; WndProc binds that window to the object on its first message. While the list is open the
 * owner forwards its input to OnOwnerMessage, which routes keys to Key and TypeAhead, the wheel to
 * ScrollTo and the mouse to SetHot and ChooseRow. top_, hot_, visible_rows_ and row_height_ are
 * shared by Paint, RowAt and ScrollTo. Every ending, chosen or cancelled, passes through Finish,
 * which runs the callback at most once.
 */
#include "pickers/select_popup.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/this_module.h"

namespace korvac::runtime {
namespace {

// Rows measured for the list's width: a page's hundred thousand options are
// judged by their longest texts.
constexpr size_t kMeasuredRows = 4000;
// Rows shown at most before the list scrolls.
constexpr int kMaxVisibleRows = 20;
// Typed letters belong to one search while they come this close together.
constexpr DWORD kTypeAheadMs = 1000;

// Zero-filled, with cbSize set as the scroll bar functions require and only the members named by
// mask in use.
SCROLLINFO ScrollInfo(UINT mask) {
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = mask;
  return info;
}

}  // namespace

const wchar_t SelectPopup::kClassName[] = L"KorvacSelectList";

SelectPopup::SelectPopup(HWND owner, SelectList list, Done done)
    : owner_(owner), list_(std::move(list)), done_(std::move(done)) {}

// The constructor is private, so a popup only exists through Create; when Create fails the caller
// gets nullptr.
std::unique_ptr<SelectPopup> SelectPopup::Show(HWND owner, SelectList list, const RECT& anchor,
                                               double scale, Done done) {
  std::unique_ptr<SelectPopup> popup(new SelectPopup(owner, std::move(list), std::move(done)));
  if (!popup->Create(anchor, scale)) return nullptr;
  return popup;
}

// Clearing the pointer makes WndProc treat any later message, WM_NCDESTROY included, as having no
// object, so Finish is not reached on an object being destroyed.
SelectPopup::~SelectPopup() {
  // Destroyed without a word to this object, which is going.
  if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

// Measures each row as its text extent in the row's font (bold for a group's label) plus the
// indent for grouped rows. Above kMeasuredRows rows, nth_element with a longest-first order keeps
// the 4000 rows with the most characters, unsorted, so 110000 rows cost 4000 measurements.
int SelectPopup::ContentWidth(HDC dc) {
  const auto& rows = list_.rows();
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  if (order.size() > kMeasuredRows) {
    std::nth_element(order.begin(), order.begin() + kMeasuredRows, order.end(),
                     [&](size_t a, size_t b) { return rows[a].text.size() > rows[b].text.size(); });
    order.resize(kMeasuredRows);
  }
  int widest = 0;
  for (size_t i : order) {
    const SelectList::Row& row = rows[i];
    ScopedSelect font(dc, row.option < 0 ? group_font_.get() : font_.get());
    SIZE size{};
    GetTextExtentPoint32W(dc, row.text.c_str(), static_cast<int>(row.text.size()), &size);
    widest = std::max<int>(widest, size.cx + (row.in_group ? indent_ : 0));
  }
  return widest + 2 * padding_;
}

bool SelectPopup::Create(const RECT& anchor, double scale) {
  static const ATOM atom = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // A shadow as the system's own drop-down lists have.
    wc.style = CS_DROPSHADOW | CS_SAVEBITS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc);
  }();
  if (!atom) return false;

  // The system's message font, at the page's zoom (its size already follows
  // the system's DPI).
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  // The font is made before the row metrics are read, and the metrics before placement: every
  // later step depends on the one before.
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW face = metrics.lfMessageFont;
  // A scale that is zero, negative or not finite keeps the system size; otherwise it is clamped to
  // 0.25..5, so an lfHeight of -12 at 1.5 becomes -18.
  if (scale > 0 && std::isfinite(scale))
    face.lfHeight = static_cast<LONG>(std::lround(face.lfHeight * std::clamp(scale, 0.25, 5.0)));
  font_.reset(CreateFontIndirectW(&face));
  face.lfWeight = FW_BOLD;
  group_font_.reset(CreateFontIndirectW(&face));
  if (!font_ || !group_font_) return false;

  int content_width = 0;
  {
    // The popup has no window yet, so text is measured in the owner's DC with the popup's font
    // selected.
    WindowDc dc(owner_);
    ScopedSelect font(dc.get(), font_.get());
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc.get(), &tm);
    // The gap is at least 4 pixels or a third of the text height: a tmHeight of 16 gives 16 + 5 =
    // 21.
    row_height_ = tm.tmHeight + std::max<int>(4, tm.tmHeight / 3);
    padding_ = std::max<int>(4, tm.tmAveCharWidth);
    indent_ = 2 * padding_;
    content_width = ContentWidth(dc.get());
  }

  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  // The nearest monitor is taken, so an anchor outside every monitor still gets a work area.
  GetMonitorInfoW(MonitorFromRect(&anchor, MONITOR_DEFAULTTONEAREST), &monitor);
  PlacementInput in;
  in.anchor_left = anchor.left;
  in.anchor_top = anchor.top;
  in.anchor_right = anchor.right;
  in.anchor_bottom = anchor.bottom;
  in.work_left = monitor.rcWork.left;
  in.work_top = monitor.rcWork.top;
  in.work_right = monitor.rcWork.right;
  in.work_bottom = monitor.rcWork.bottom;
  in.content_width = content_width;
  in.row_height = row_height_;
  in.rows = static_cast<int>(list_.rows().size());
  in.max_rows = kMaxVisibleRows;
  in.border = GetSystemMetrics(SM_CXBORDER);
  in.scrollbar_width = GetSystemMetrics(SM_CXVSCROLL);
  const ListPlacement place = PlaceList(in);
  visible_rows_ = place.visible_rows;

  // The window is owned from its first message on (WM_NCCREATE).
  CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, L"",
                  WS_POPUP | WS_BORDER | (place.scrolls ? WS_VSCROLL : 0), place.x, place.y,
                  place.width, place.height, owner_, nullptr, ThisModule(), this);
  if (!window_) return false;
  if (place.scrolls) {
    // A range of 0..count-1 with a page of visible_rows_ lets the thumb reach count -
    // visible_rows_, the same largest top that ScrollTo allows.
    SCROLLINFO info = ScrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS);
    info.nMax = static_cast<int>(list_.rows().size()) - 1;
    info.nPage = static_cast<UINT>(visible_rows_);
    SetScrollInfo(window_.get(), SB_VERT, &info, FALSE);
  }
  // The current option is highlighted and shown at the top of the list.
  hot_ = list_.RowOfOption(list_.selected_option());
  if (hot_ >= 0) ScrollTo(hot_);
  ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
  return true;
}

LRESULT CALLBACK SelectPopup::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<SelectPopup*>(create->lpCreateParams)->window_.reset(hwnd);
  }
  auto* self = reinterpret_cast<SelectPopup*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that arrive before WM_NCCREATE, or after the pointer was cleared, get default
  // handling.
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    // release, not reset: the handle is going invalid, and the wrapper must not keep or act on it.
    self->window_.release();  // gone already
    // Destroyed from outside (its owner went): the list ends unanswered.
    self->Finish(std::nullopt);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return self->Handle(msg, wp, lp);
}

LRESULT SelectPopup::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // The list never becomes active, so the owner keeps the focus and its keyboard keeps coming
    // through OnOwnerMessage.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so erasing first would only flicker.
      return 1;
    case WM_MOUSEMOVE: {
      const int row = RowAt({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      if (list_.Selectable(row)) SetHot(row, false);
      return 0;
    }
    // Nothing happens on the press; the choice is made on release, as on the owner's path.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_LBUTTONUP:
      ChooseRow(RowAt({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
      return 0;
    // Wheel coordinates are on the screen, so the owner's handling of OverList and scrolling
    // serves both windows.
    case WM_MOUSEWHEEL:
      OnOwnerMessage(msg, wp, lp);
      return 0;
    case WM_VSCROLL: {
      SCROLLINFO info = ScrollInfo(SIF_ALL);
      GetScrollInfo(window_.get(), SB_VERT, &info);
      int top = top_;
      switch (LOWORD(wp)) {
        case SB_LINEUP: top -= 1; break;
        case SB_LINEDOWN: top += 1; break;
        case SB_PAGEUP: top -= visible_rows_; break;
        case SB_PAGEDOWN: top += visible_rows_; break;
        case SB_TOP: top = 0; break;
        // A top past the end; ScrollTo clamps it to the last full page.
        case SB_BOTTOM: top = static_cast<int>(list_.rows().size()); break;
        // The 32-bit position: the message's own is 16 bits.
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = info.nTrackPos; break;
        default: return 0;
      }
      ScrollTo(top);
      return 0;
    }
  }
  return DefWindowProcW(window_.get(), msg, wp, lp);
}

void SelectPopup::Paint() {
  const korvac::ScopedPaint paint(window_.get());
  HDC dc = paint.dc();
  RECT client;
  GetClientRect(window_.get(), &client);
  const int width = client.right, height = client.bottom;
  // Drawn off-screen and put on the screen at once: no flicker while the
  // highlight follows the mouse.
  UniqueMemoryDc memory(CreateCompatibleDC(dc));
  UniqueGdiObject bitmap(CreateCompatibleBitmap(dc, std::max(1, width), std::max(1, height)));
  if (memory && bitmap) {
    ScopedSelect canvas(memory.get(), bitmap.get());
    HDC m = memory.get();
    FillRect(m, &client, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(m, TRANSPARENT);
    const auto& rows = list_.rows();
    // One row beyond visible_rows_ fills the part-row left when the client height is not a whole
    // number of rows.
    for (int i = 0; i < visible_rows_ + 1; ++i) {
      const int r = top_ + i;
      if (r < 0 || r >= static_cast<int>(rows.size())) break;
      const SelectList::Row& row = rows[r];
      RECT box = {0, i * row_height_, width, (i + 1) * row_height_};
      // A hot row that cannot be chosen is drawn as any other row.
      const bool hot = r == hot_ && list_.Selectable(r);
      if (hot) FillRect(m, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(m, GetSysColor(hot             ? COLOR_HIGHLIGHTTEXT
                                  : row.disabled  ? COLOR_GRAYTEXT
                                                  : COLOR_WINDOWTEXT));
      ScopedSelect font(m, row.option < 0 ? group_font_.get() : font_.get());
      RECT text = box;
      text.left += padding_ + (row.in_group ? indent_ : 0);
      text.right -= padding_;
      DrawTextW(m, row.text.c_str(), static_cast<int>(row.text.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // When the memory DC or bitmap cannot be made nothing is drawn, yet the paint is still ended.
    BitBlt(dc, 0, 0, width, height, m, 0, 0, SRCCOPY);
  }
}

int SelectPopup::RowAt(POINT p) const {
  RECT client;
  GetClientRect(window_.get(), &client);
  if (!PtInRect(&client, p)) return -1;
  // With rows 21 tall and top_ 10, y 45 gives row 10 + 2 = 12; past the last row it is -1.
  const int row = top_ + p.y / row_height_;
  return row < static_cast<int>(list_.rows().size()) ? row : -1;
}

bool SelectPopup::OverList(POINT screen_point) const {
  RECT window;
  // Screen coordinates; false once the window is gone.
  return window_ && GetWindowRect(window_.get(), &window) && PtInRect(&window, screen_point);
}

void SelectPopup::ScrollTo(int top) {
  const int count = static_cast<int>(list_.rows().size());
  // With 100 rows and 20 visible, top ranges 0..80, so ScrollTo(95) shows rows 80..99.
  top = std::clamp(top, 0, std::max(0, count - visible_rows_));
  if (top == top_) return;
  top_ = top;
  // Only a list created with WS_VSCROLL has a scroll bar to move.
  if (GetWindowLongW(window_.get(), GWL_STYLE) & WS_VSCROLL) {
    SCROLLINFO info = ScrollInfo(SIF_POS);
    info.nPos = top_;
    SetScrollInfo(window_.get(), SB_VERT, &info, TRUE);
  }
  InvalidateRect(window_.get(), nullptr, FALSE);
}

void SelectPopup::SetHot(int row, bool scroll_into_view) {
  // Move, First and Last may give -1 when no row can be chosen; the highlight then stays.
  if (row < 0) return;
  if (row != hot_) {
    hot_ = row;
    InvalidateRect(window_.get(), nullptr, FALSE);
  }
  if (!scroll_into_view) return;
  // Row 30 below a list showing rows 0..19 scrolls to top 11, making it the last row shown.
  if (row < top_) ScrollTo(row);
  else if (row >= top_ + visible_rows_) ScrollTo(row - visible_rows_ + 1);
}

void SelectPopup::ChooseRow(int row) {
  if (list_.Selectable(row)) Finish(list_.rows()[row].option);
}

// done_ is moved out and cleared before the call, so finished() turns true and any nested Finish
// or Cancel does nothing. After done(option) no member may be touched.
void SelectPopup::Finish(std::optional<int> option) {
  if (!done_) return;
  Done done = std::move(done_);
  done_ = nullptr;
  if (window_) ShowWindow(window_.get(), SW_HIDE);
  done(option);  // may destroy this object
}

bool SelectPopup::Key(WPARAM vk) {
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  // A page keeps one row of the last view: 20 visible rows move by 19.
  const int page = std::max(1, visible_rows_ - 1);
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
      // Alt with an arrow closes the list as it opened it, keeping the row.
      if (alt) {
        if (list_.Selectable(hot_)) ChooseRow(hot_);
        else Cancel();
        return true;
      }
      SetHot(list_.Move(hot_, vk == VK_UP ? -1 : 1), true);
      return true;
    case VK_HOME: SetHot(list_.First(), true); return true;
    case VK_END: SetHot(list_.Last(), true); return true;
    case VK_PRIOR: SetHot(list_.Move(hot_, -page), true); return true;
    case VK_NEXT: SetHot(list_.Move(hot_, page), true); return true;
    case VK_RETURN:
    case VK_TAB:
    case VK_F4:
      if (list_.Selectable(hot_)) ChooseRow(hot_);
      else Cancel();
      return true;
    case VK_ESCAPE: Cancel(); return true;
  }
  return true;  // every other key stays with the list while it is open
}

// The unsigned subtraction of GetTickCount values gives the elapsed time even when the count
// wraps.
void SelectPopup::TypeAhead(wchar_t c) {
  const DWORD now = GetTickCount();
  if (now - typed_at_ > kTypeAheadMs) typed_.clear();
  typed_at_ = now;
  // Space on its own takes the highlighted row; within a search it is a letter.
  if (c == L' ' && typed_.empty()) {
    if (list_.Selectable(hot_)) ChooseRow(hot_);
    return;
  }
  // The search holds at most 64 characters; later ones are dropped while the search goes on.
  if (typed_.size() < 64) typed_ += c;
  const int row = list_.Find(hot_, typed_);
  if (row >= 0) SetHot(row, true);
}

bool SelectPopup::OnOwnerMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // A finished list takes nothing, so the owner's messages reach the page again.
  if (!done_) return false;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return Key(wp);
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      return true;
    case WM_CHAR:
      // Control characters and DEL never join a search.
      if (wp >= 0x20 && wp != 0x7F) TypeAhead(static_cast<wchar_t>(wp));
      return true;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      // The button pressed on the select and let go over the list chooses
      // the row there, as with a system list.
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // Owner mouse coordinates are converted to the screen to test the window, then to the list's
      // client area for RowAt.
      ClientToScreen(owner_, &p);
      if (!OverList(p)) return false;
      ScreenToClient(window_.get(), &p);
      if (msg == WM_LBUTTONUP) ChooseRow(RowAt(p));
      else if (list_.Selectable(RowAt(p))) SetHot(RowAt(p), false);
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      // A click elsewhere closes the list and does nothing else.
      Cancel();
      return true;
    case WM_MOUSEWHEEL: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (!OverList(p)) {
        // The page scrolls away from under the list.
        Cancel();
        return false;
      }
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      // The page-scroll setting, or zero, scrolls by one page of rows.
      if (lines == WHEEL_PAGESCROLL || lines == 0) lines = static_cast<UINT>(visible_rows_);
      const int delta = GET_WHEEL_DELTA_WPARAM(wp);
      // One notch of 120 with 3 lines moves the top up 3 rows; -240 moves it down 6.
      ScrollTo(top_ - delta * static_cast<int>(lines) / WHEEL_DELTA);
      return true;
    }
    case WM_ACTIVATE:
      // false lets the owner still handle its own activation, focus and size changes after the
      // list is cancelled.
      if (LOWORD(wp) == WA_INACTIVE) Cancel();
      return false;
    case WM_KILLFOCUS:
    case WM_SIZE:
    case WM_MOVE:
    case WM_CANCELMODE:
    case WM_CLOSE:
      Cancel();
      return false;
  }
  return false;
}

}  // namespace korvac::runtime
