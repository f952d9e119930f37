/*
 * Builds each JavaScript dialog at run time from an empty dialog template. Show makes the window
 * and disables the owner, and DialogProc's WM_INITDIALOG ties the window to its JsDialog through
 * DWLP_USER and calls Layout. Layout creates and measures every control in pixels from the system
 * message font. OK and Cancel commands go to Finish, which reads the prompt field and the check
 * box, closes the window and only then runs the callback. A list of open dialog windows, touched
 * only on the UI thread, lets PreTranslate route Tab, Enter and Escape to them.
 */
#include "browser/js_dialog.h"

#include <algorithm>
#include <vector>

#include "common/this_module.h"

namespace korvac::runtime {
namespace {

// Ids of the check box, the prompt field and the message; they differ from IDOK and IDCANCEL,
// which the two push buttons take so that Enter and Escape reach them.
constexpr int kNoMoreId = 100;
constexpr int kEditId = 101;
constexpr int kMessageId = 102;

// Open dialogs, for keyboard navigation; only the UI thread touches it.
std::vector<HWND>& OpenDialogs() {
  // A function-local static, made on first use and shared by every JsDialog.
  static std::vector<HWND> dialogs;
  return dialogs;
}

// One set of fixed strings per language; Layout picks one by Content::chinese.
struct Texts {
  const wchar_t* says;  // after the origin, in the title
  const wchar_t* ok;
  const wchar_t* cancel;
  const wchar_t* leave_title;
  const wchar_t* leave_message;
  const wchar_t* leave;
  const wchar_t* no_more;
  const wchar_t* this_page;  // the asker, where the page has no host
};

const Texts kChinese = {L" 显示",
                        L"确定",
                        L"取消",
                        L"要离开此网站吗？",
                        L"系统可能不会保存您所做的更改。",
                        L"离开",
                        L"禁止此网页再显示对话框",
                        L"此网页"};
const Texts kEnglish = {L" says",
                        L"OK",
                        L"Cancel",
                        L"Leave site?",
                        L"Changes that you made may not be saved.",
                        L"Leave",
                        L"Prevent this page from creating additional dialogs",
                        L"This page"};

// DT_CALCRECT draws nothing and only grows r to fit the text wrapped at width (0 with
// DT_SINGLELINE), so an empty string is measured as a space to keep one line's height; DT_NOPREFIX
// keeps '&' literal.
SIZE TextSize(HDC dc, const std::wstring& text, int width, UINT flags) {
  RECT r = {0, 0, width, 0};
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &r, flags | DT_CALCRECT | DT_NOPREFIX);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

// On an unknown type, false is returned and *kind is left as it was.
bool JsDialog::KindOf(const std::string& type, Kind* kind) {
  if (type == "alert") *kind = Kind::Alert;
  else if (type == "confirm") *kind = Kind::Confirm;
  else if (type == "prompt") *kind = Kind::Prompt;
  else if (type == "beforeunload") *kind = Kind::LeavePage;
  else return false;
  return true;
}

JsDialog::JsDialog(HWND owner, const Content& content, Done done)
    : owner_(owner), content_(content), done_(std::move(done)) {}

std::unique_ptr<JsDialog> JsDialog::Show(HWND owner, const Content& content, Done done) {
  // The object exists before its window so that its pointer can travel as the init parameter to
  // WM_INITDIALOG.
  std::unique_ptr<JsDialog> dialog(new JsDialog(owner, content, std::move(done)));
  // A template of the frame alone; the controls are made and measured in
  // pixels when the dialog starts.
  struct alignas(4) Template {
    // The three zero WORDs after the header mean no menu, the default dialog class and an empty
    // title; cdit, position and size stay zero, as Layout sets the size later.
    DLGTEMPLATE header;
    WORD menu, window_class, title;
  } tmpl = {};
  tmpl.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  tmpl.header.dwExtendedStyle = WS_EX_DLGMODALFRAME;
  // Only an owner that is enabled now is disabled below and re-enabled by Close; an owner already
  // disabled stays so.
  dialog->owner_was_enabled_ = owner && IsWindowEnabled(owner);
  HWND hwnd = CreateDialogIndirectParamW(ThisModule(), &tmpl.header, owner, DialogProc,
                                         reinterpret_cast<LPARAM>(dialog.get()));
  // On failure the unique_ptr deletes the object; the owner was not disabled yet, and Close only
  // prunes the list.
  if (!hwnd) return nullptr;
  // The owner takes no input while its dialog is open, as under a modal one.
  if (dialog->owner_was_enabled_) EnableWindow(owner, FALSE);
  // From here PreTranslate offers keyboard messages to this window.
  OpenDialogs().push_back(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  return dialog;
}

// Closing without Finish never runs done_, so the page gets no answer from this object.
JsDialog::~JsDialog() { Close(); }

// Repeatable: hwnd_ is empty after the first call or after WM_DESTROY released it, and then only
// the list is pruned.
void JsDialog::Close() {
  if (hwnd_) {
    HWND hwnd = hwnd_.get();
    // The owner is enabled first, so activation returns to it, not to
    // another program's window.
    if (owner_was_enabled_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    if (IsWindow(owner_) && GetForegroundWindow() == hwnd) SetActiveWindow(owner_);
    // With DWLP_USER cleared, messages sent while the window goes down reach no object in
    // DialogProc.
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    hwnd_.reset();
  }
  // Removes every handle that no longer names a window, rather than erasing this dialog's own
  // entry.
  auto& open = OpenDialogs();
  open.erase(std::remove_if(open.begin(), open.end(), [](HWND h) { return !IsWindow(h); }),
             open.end());
  font_.reset();
}

// IsDialogMessageW returns true when it handled the message, and the caller must then neither
// translate nor dispatch it; the IsWindow check skips handles not pruned yet.
bool JsDialog::PreTranslate(MSG* msg) {
  for (HWND dialog : OpenDialogs())
    if (IsWindow(dialog) && IsDialogMessageW(dialog, msg)) return true;
  return false;
}

void JsDialog::Finish(bool accept) {
  Answer answer;
  answer.accept = accept;
  if (edit_) {
    int length = GetWindowTextLengthW(edit_);
    // One more for the terminating null GetWindowTextW writes; the second resize trims to the
    // count it copied, so text holds no trailing null.
    answer.text.resize(length + 1);
    answer.text.resize(GetWindowTextW(edit_, answer.text.data(), length + 1));
  }
  // no_more_ is null unless the box was offered, so no_more_dialogs is false then.
  answer.no_more_dialogs = no_more_ && SendMessageW(no_more_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // Moved out and cleared before Close, so a second command or the destructor cannot run it again
  // and it outlives this object if the callback destroys it.
  Done done = std::move(done_);
  done_ = nullptr;
  Close();
  // The callback may destroy this object.
  if (done) done(answer);
}

// Every size derives from the font's line height. With a line of 16 px: margin 16, wrap width 416,
// buttons at least 96 wide, dialog at least 224 wide, messages taller than 256 px scroll.
void JsDialog::Layout(HWND hwnd) {
  const Texts& t = content_.chinese ? kChinese : kEnglish;
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  // font_ must outlive the controls, which are given it by WM_SETFONT without copying.
  font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));

  const bool leave = content_.kind == Kind::LeavePage;
  // The leave-page question shows fixed title and message texts and ignores the page's; the others
  // take the origin, or the this_page text when it is empty, followed by the says text.
  std::wstring title = leave ? t.leave_title : (content_.origin.empty() ? t.this_page : content_.origin) + t.says;
  std::wstring message = leave ? t.leave_message : content_.message;
  SetWindowTextW(hwnd, title.c_str());

  korvac::WindowDc window_dc(hwnd);
  HDC dc = window_dc.get();
  // The previous font is selected back before the window DC is released.
  HGDIOBJ old = SelectObject(dc, font_.get());
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  const int line = tm.tmHeight;
  const int margin = line;
  const int text_width = 26 * line;
  SIZE text = TextSize(dc, message, text_width, DT_WORDBREAK | DT_EDITCONTROL);
  // The first button accepts; every kind but an alert also gets Cancel.
  std::vector<const wchar_t*> buttons = {leave ? t.leave : t.ok};
  if (content_.kind != Kind::Alert) buttons.push_back(t.cancel);
  int button_width = 6 * line;
  for (const wchar_t* b : buttons)
    button_width = std::max<int>(button_width, TextSize(dc, b, 0, DT_SINGLELINE).cx + 2 * line);
  SIZE no_more = TextSize(dc, t.no_more, 0, DT_SINGLELINE);
  SelectObject(dc, old);

  int width = std::max<int>(text.cx, 14 * line);
  // A prompt always takes the full wrap width so its field is wide; otherwise the message's width,
  // at least 14 lines.
  if (content_.kind == Kind::Prompt) width = text_width;
  if (content_.offer_no_more) width = std::max<int>(width, no_more.cx + 2 * line);
  // Room for all buttons with half-line gaps: two of 96 px with a 16 px line need 2 * (96 + 8) =
  // 208.
  width = std::max<int>(width, static_cast<int>(buttons.size()) * (button_width + line / 2));
  // A message too long for the screen scrolls in its own box.
  const int max_text_height = 16 * line;
  const bool scrolls = text.cy > max_text_height;
  const int text_height = scrolls ? max_text_height : text.cy;

  auto make = [&](const wchar_t* cls, const wchar_t* caption, DWORD style, DWORD ex, int id, int x,
                  int y, int w, int h) {
    HWND control = CreateWindowExW(ex, cls, caption, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(),
                                   nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    return control;
  };
  int y = margin;
  if (scrolls) {
    // The scrolling box is wider by the scroll bar, so text wrapped at width still fits beside it,
    // and width grows too so the controls below and the frame match.
    make(L"EDIT", message.c_str(), ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP, 0,
         kMessageId, margin, y, width + GetSystemMetrics(SM_CXVSCROLL), text_height);
    width += GetSystemMetrics(SM_CXVSCROLL);
  } else {
    make(L"STATIC", message.c_str(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, kMessageId, margin,
         y, width, text_height);
  }
  y += text_height + line / 2;
  if (content_.kind == Kind::Prompt) {
    edit_ = make(L"EDIT", content_.default_text.c_str(), ES_AUTOHSCROLL | WS_TABSTOP,
                 WS_EX_CLIENTEDGE, kEditId, margin, y, width, line + line / 2 + 2);
    y += line + line / 2 + 2 + line / 2;
  }
  if (content_.offer_no_more) {
    no_more_ = make(L"BUTTON", t.no_more, BS_AUTOCHECKBOX | WS_TABSTOP, 0, kNoMoreId, margin, y,
                    width, line + 4);
    y += line + 4 + line / 2;
  }
  y += line / 2;
  const int button_height = line * 2;
  int x = margin + width;
  for (size_t i = buttons.size(); i-- > 0;) {
    x -= button_width;
    // Only the first button is the default and sends IDOK; the other sends IDCANCEL, which Escape
    // also produces.
    make(L"BUTTON", buttons[i], (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, 0,
         i == 0 ? IDOK : IDCANCEL, x, y, button_width, button_height);
    x -= line / 2;
  }
  y += button_height + margin;

  // Centred on the owner, inside the work area of its screen.
  RECT frame = {0, 0, width + 2 * margin, y};
  AdjustWindowRectEx(&frame, GetWindowLongW(hwnd, GWL_STYLE), FALSE,
                     GetWindowLongW(hwnd, GWL_EXSTYLE));
  const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  RECT owner = {};
  // Without an owner, or when its rectangle cannot be read, the primary screen's work area is
  // centred on instead.
  if (!owner_ || !GetWindowRect(owner_, &owner)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromRect(&owner, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  int left = (owner.left + owner.right - fw) / 2, top = (owner.top + owner.bottom - fh) / 2;
  // The max comes last, so a frame larger than the work area keeps its top-left corner on screen.
  left = std::max<int>(work.left, std::min<int>(left, work.right - fw));
  top = std::max<int>(work.top, std::min<int>(top, work.bottom - fh));
  SetWindowPos(hwnd, nullptr, left, top, fw, fh, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK JsDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<JsDialog*>(lp);
    // lp is the pointer Show passed; kept in DWLP_USER so later messages can find the object.
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    // Set before CreateDialogIndirectParamW has returned to Show.
    self->hwnd_.reset(hwnd);
    self->Layout(hwnd);
    // A prompt starts in its field, its text selected; the others on the
    // default button (the dialog manager would pick the first control that
    // takes the focus, the check box or a long message's box, where the
    // space bar would tick "no more dialogs" unasked).
    if (self->edit_) {
      SendMessageW(self->edit_, EM_SETSEL, 0, -1);
      SetFocus(self->edit_);
    } else {
      SetFocus(GetDlgItem(hwnd, IDOK));
    }
    // FALSE because the focus was set here; TRUE would let the dialog manager choose it.
    return FALSE;
  }
  // Messages before WM_INITDIALOG, or after Close or WM_DESTROY cleared the pointer, reach no
  // object and get default handling.
  auto* self = reinterpret_cast<JsDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      // IDOK comes from the first button or Enter; IDCANCEL from Cancel, Escape or the caption's
      // close box.
      if (LOWORD(wp) == IDOK) {
        self->Finish(true);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        // An alert has nothing to refuse: closing it is its answer.
        self->Finish(self->content_.kind == Kind::Alert);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      // The owner went first (the browser closed): no answer is given.
      self->hwnd_.release();
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      break;
  }
  return FALSE;
}

}  // namespace korvac::runtime
