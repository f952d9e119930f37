/*
 * Connects a windowed browser's native input with the page script's messages. The constructor
 * installs the script and, while the browser is open, routes parsed hover, copy, menu and caret
 * messages to OnMessage. Window handlers record the time of the user's last key, click or
 * composition, and any pending right-click or menu-key request; copy and menu messages need these
 * within their time limits. Edit commands return to the page as synthetic key events, while paste
 * and committed compositions go in as inserted text.
 */
#include "page_input/page_input.h"

#include <imm.h>

#include <algorithm>
#include <vector>

#include "browser/browser_impl.h"
#include "common/text.h"
#include "include/base/cef_logging.h"
#include "page_input/system_clipboard.h"
#include "page_input/page_input.js.h"
#include "lifecycle/runtime.h"

namespace korvac::runtime {
namespace {

// How long after the user's own key or click a copy may fill the system
// clipboard (the engine's user activation lasts as long), and how long a
// right click or menu key waits for the page's word on its menu.
constexpr ULONGLONG kUserActivationMs = 5000;
constexpr ULONGLONG kMenuWaitMs = 3000;
constexpr size_t kMaxComposition = 4096;  // characters of one composition

constexpr int kCtrl = 2;  // the protocol's modifier bits
constexpr int kShift = 8;

// The high bit of GetKeyState is set while the key is down, as of the message being handled.
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// None gives a null cursor, which hides it; Arrow falls through to the standard arrow.
LPCWSTR SystemCursor(PageCursor cursor) {
  switch (cursor) {
    case PageCursor::Hand: return IDC_HAND;
    case PageCursor::IBeam: return IDC_IBEAM;
    case PageCursor::Move: return IDC_SIZEALL;
    case PageCursor::Cross: return IDC_CROSS;
    case PageCursor::Wait: return IDC_WAIT;
    case PageCursor::Progress: return IDC_APPSTARTING;
    case PageCursor::Help: return IDC_HELP;
    case PageCursor::NotAllowed: return IDC_NO;
    case PageCursor::ResizeNS: return IDC_SIZENS;
    case PageCursor::ResizeWE: return IDC_SIZEWE;
    case PageCursor::ResizeNESW: return IDC_SIZENESW;
    case PageCursor::ResizeNWSE: return IDC_SIZENWSE;
    case PageCursor::None: return nullptr;
    case PageCursor::Arrow: break;
  }
  return IDC_ARROW;
}

// Reads the byte size first, then reads into a buffer one unit larger; the returned byte count,
// not a terminator, sets the length. E.g. 10 bytes give a 6-unit buffer and a 5-character string.
// A zero result or a failure gives an empty string.
std::wstring CompositionString(HIMC context, DWORD which) {
  LONG bytes = ImmGetCompositionStringW(context, which, nullptr, 0);
  if (bytes <= 0) return {};
  std::vector<wchar_t> text(static_cast<size_t>(bytes) / sizeof(wchar_t) + 1);
  bytes = ImmGetCompositionStringW(context, which, text.data(),
                                   static_cast<DWORD>(text.size() * sizeof(wchar_t)));
  if (bytes <= 0) return {};
  std::wstring s(text.data(), std::min(static_cast<size_t>(bytes) / sizeof(wchar_t), text.size()));
  if (s.size() > kMaxComposition) s.resize(kMaxComposition);
  return s;
}

// The input method context of a window, released when the object goes.
class ImeContext {
 public:
  explicit ImeContext(HWND hwnd) : hwnd_(hwnd), context_(ImmGetContext(hwnd)) {}
  ~ImeContext() {
    if (context_) ImmReleaseContext(hwnd_, context_);
  }
  ImeContext(const ImeContext&) = delete;
  ImeContext& operator=(const ImeContext&) = delete;
  HIMC get() const { return context_; }

 private:
  HWND hwnd_;
  HIMC context_;
};

}  // namespace

// Each handler captures the raw browser pointer and reaches this object through
// browser->page_input(). It drops messages while the browser is not open, and drops those that
// parse as Invalid.
PageInput::PageInput(BrowserImpl* browser) : browser_(browser) {
  PageWorld& world = browser->world();
  world.AddScript(kPageInputScript);
  for (const char* kind : {"hover", "copy", "menu", "caret"}) {
    world.Handle(kind, [browser](const PageWorld::Message& m) {
      if (browser->state() != BrowserImpl::State::Open) return;
      PageMessage message = ParsePageMessage(m.body);
      if (message.kind != PageMessage::Kind::Invalid)
        browser->page_input().OnMessage(message, m.frame_id == browser->target_id());
    });
  }
}

PageInput::~PageInput() = default;

void PageInput::OnWindowCreated(HWND hwnd) {
  hwnd_ = hwnd;
  if (!tooltip_.Create(hwnd)) LOG(WARNING) << "Page input: no tooltip (error " << GetLastError() << ")";
}

void PageInput::OnWindowDestroyed() {
  tooltip_.Destroy();
  hwnd_ = nullptr;
}

// Messages are ignored before OnWindowCreated and after OnWindowDestroyed.
void PageInput::OnMessage(const PageMessage& message, bool top_frame) {
  if (!hwnd_) return;
  switch (message.kind) {
    case PageMessage::Kind::Hover:
      cursor_ = message.cursor;
      SetCursorNow();
      tooltip_.SetText(message.title);
      break;
    case PageMessage::Kind::Copy:
      // Only a copy the user asked for (a key, a click, the menu) reaches
      // the system clipboard; a page copying on its own gets nothing.
      if (GetTickCount64() - last_user_input_ > kUserActivationMs) {
        LOG(WARNING) << "Page input: a copy without the user's input was ignored";
        break;
      }
      if (!PutClipboardText(hwnd_, message.text))
        LOG(WARNING) << "Page input: the clipboard could not be written (error " << GetLastError()
                     << ")";
      break;
    case PageMessage::Kind::Menu:
      ShowMenu(message, top_frame);
      break;
    case PageMessage::Kind::Caret:
      // Only the top frame's caret is kept, because its coordinates are used as the window's
      // client coordinates.
      if (!top_frame) break;
      if (message.has_caret)
        caret_ = RECT{message.x, message.y, message.x + message.width, message.y + message.height};
      else
        caret_.reset();
      if (composing_) PlaceImeWindows();
      break;
    case PageMessage::Kind::Invalid:
      break;
  }
}

void PageInput::ShowMenu(const PageMessage& message, bool top_frame) {
  // Only in answer to the user's right click or menu key, once.
  if (!menu_request_ || menu_open_ || GetTickCount64() - menu_request_->at > kMenuWaitMs) return;
  // The request is copied and cleared before the modal menu runs. A later menu message, even one
  // dispatched inside the menu's loop, therefore finds no request.
  MenuRequest request = *menu_request_;
  menu_request_.reset();
  POINT at = request.screen;
  // For a menu key the page's point is used. A top frame's point is clamped into the client area,
  // e.g. x 1200 in an 800-wide client becomes 799. A subframe's point is in its own frame's
  // coordinates, so the client's top-left is used instead.
  if (request.by_keyboard) {
    RECT client;
    GetClientRect(hwnd_, &client);
    POINT in = {0, 0};
    if (top_frame) {
      in.x = std::clamp<LONG>(message.x, 0, std::max<LONG>(0, client.right - 1));
      in.y = std::clamp<LONG>(message.y, 0, std::max<LONG>(0, client.bottom - 1));
    }
    ClientToScreen(hwnd_, &in);
    at = in;
  }
  EditMenuState state;
  state.editable = message.editable;
  state.selection = message.selection;
  state.can_paste = message.editable && ClipboardHasText();
  state.undo = message.undo;
  state.redo = message.redo;
  Runtime* runtime = Runtime::Get();
  // Labels are Chinese unless a locale is set and does not start with "zh", compared without case.
  state.chinese = !runtime || runtime->locale().empty() ||
                  _wcsnicmp(runtime->locale().c_str(), L"zh", 2) == 0;
  tooltip_.Hide();
  menu_open_ = true;
  CefRefPtr<BrowserImpl> keep(browser_);  // the menu's loop may see the window close
  EditCommand command = ShowEditMenu(hwnd_, at, state);
  menu_open_ = false;
  // The window may have closed, or the browser may have left the open state, during the menu; then
  // the choice is dropped.
  if (!hwnd_ || browser_->state() != BrowserImpl::State::Open) return;
  // Choosing an item counts as user input, so the copy message that a chosen Copy causes reaches
  // the clipboard.
  last_user_input_ = GetTickCount64();
  Run(command);
}

void PageInput::Run(EditCommand command) {
  switch (command) {
    case EditCommand::Undo: SendShortcut('Z', kCtrl); break;
    case EditCommand::Redo: SendShortcut('Y', kCtrl); break;
    case EditCommand::Cut: SendShortcut('X', kCtrl); break;
    case EditCommand::Copy: SendShortcut('C', kCtrl); break;
    case EditCommand::SelectAll: SendShortcut('A', kCtrl); break;
    case EditCommand::Paste: Paste(); break;
    case EditCommand::None: break;
  }
}

// Sends a raw key down and then a key up; vk must be an uppercase letter, e.g. 'C' gives code
// "KeyC" and key "c".
void PageInput::SendShortcut(WPARAM vk, int modifiers) {
  const std::string letter(1, static_cast<char>(vk));
  Json key = {{"windowsVirtualKeyCode", static_cast<int>(vk)},
              {"nativeVirtualKeyCode", static_cast<int>(vk)},
              {"code", "Key" + letter},
              {"key", std::string(1, static_cast<char>(vk - 'A' + 'a'))},
              {"modifiers", modifiers}};
  key["type"] = "rawKeyDown";
  browser_->DispatchInput("Input.dispatchKeyEvent", key);
  key["type"] = "keyUp";
  browser_->DispatchInput("Input.dispatchKeyEvent", key);
}

void PageInput::Paste() {
  std::optional<std::wstring> text = ClipboardText(hwnd_);
  if (!text || text->empty()) return;
  Json utf8 = WideToUtf8(*text);
  // The lambda holds a counted reference so that the browser outlives a later insert, and it
  // checks the state again when it runs.
  CefRefPtr<BrowserImpl> browser(browser_);
  auto insert = [browser, utf8] {
    if (browser->state() == BrowserImpl::State::Open)
      browser->DispatchInput("Input.insertText", {{"text", utf8}});
  };
  PageWorld& world = browser_->world();
  const std::string main = browser_->target_id();
  // Without a page world context in the main frame there is no paste event, so the text goes
  // straight in.
  if (!world.ContextOf(main)) {  // a document without the world (a blank page)
    insert();
    return;
  }
  // The page's paste event comes first; the text goes in unless it cancels.
  const std::string expression =
      "korvacPaste(" + utf8.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  world.Evaluate(main, expression, true, [insert](const Json& result, const Json& error) {
    // An evaluation error, or any result other than "insert", leaves the text out.
    if (!error.is_null()) return;
    if (Str(Field(result, "result"), "value") != "insert") return;
    if (Runtime* r = Runtime::Get()) r->ui().Post(insert);
  }, /*user_gesture=*/true);
}

bool PageInput::OnKeyDown(WPARAM vk, bool system_key) {
  last_user_input_ = GetTickCount64();
  const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT), alt = KeyDown(VK_MENU);
  // Ctrl+V and Shift+Insert, without Alt or the other modifier, paste from the system clipboard
  // here.
  if (!system_key && !alt && ((ctrl && !shift && vk == 'V') || (shift && !ctrl && vk == VK_INSERT))) {
    Paste();
    return true;
  }
  // The menu key and Shift+F10 only record a keyboard request. The menu opens when the page's menu
  // message answers it, and the key still reaches the page.
  if (vk == VK_APPS || (vk == VK_F10 && shift && !ctrl)) {
    menu_request_ = MenuRequest{GetTickCount64(), true, {}};
  }
  return false;
}

void PageInput::OnMouseDown(UINT msg, LPARAM lp) {
  last_user_input_ = GetTickCount64();
  tooltip_.Hide();
  if (msg != WM_RBUTTONDOWN || !hwnd_) return;
  // Coordinates are the signed 16-bit halves of lp, so points left of or above the client area
  // stay negative.
  POINT at = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  ClientToScreen(hwnd_, &at);
  menu_request_ = MenuRequest{GetTickCount64(), false, at};
}

void PageInput::OnWheel() { tooltip_.Hide(); }

bool PageInput::OnSetCursor(HWND hwnd, LPARAM lp) {
  if (hwnd != hwnd_ || LOWORD(lp) != HTCLIENT) return false;
  LPCWSTR id = SystemCursor(cursor_);
  SetCursor(id ? LoadCursorW(nullptr, id) : nullptr);
  return true;
}

void PageInput::SetCursorNow() {
  POINT at;
  // Changes the cursor at once only while the mouse is over this window; otherwise OnSetCursor
  // applies cursor_ later.
  if (!GetCursorPos(&at) || WindowFromPoint(at) != hwnd_) return;
  LPCWSTR id = SystemCursor(cursor_);
  SetCursor(id ? LoadCursorW(nullptr, id) : nullptr);
}

void PageInput::PlaceImeWindows() {
  ImeContext context(hwnd_);
  if (!context.get()) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  // With no caret, the field is a zero-size point at the client area's bottom-left.
  RECT field = caret_.value_or(RECT{0, client.bottom, 0, client.bottom});
  // The composition starts at the field; the candidates go below it, never
  // over it.
  COMPOSITIONFORM composition = {CFS_POINT, {field.left, field.top}, {}};
  ImmSetCompositionWindow(context.get(), &composition);
  CANDIDATEFORM candidates = {0, CFS_EXCLUDE, {field.left, field.bottom}, field};
  ImmSetCandidateWindow(context.get(), &candidates);
}

bool PageInput::OnImeMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_IME_SETCONTEXT:
      // The page shows the composition itself, not the system's window.
      *result = DefWindowProcW(hwnd_, msg, wp, lp & ~ISC_SHOWUICOMPOSITIONWINDOW);
      return true;
    case WM_IME_STARTCOMPOSITION:
      composing_ = true;
      PlaceImeWindows();
      return true;
    case WM_IME_COMPOSITION: {
      ImeContext context(hwnd_);
      if (!context.get()) return true;
      last_user_input_ = GetTickCount64();
      // A message may carry both a result and a new composition; the result is inserted before the
      // new composition is shown.
      if (lp & GCS_RESULTSTR) {
        std::wstring done = CompositionString(context.get(), GCS_RESULTSTR);
        if (!done.empty()) {
          // Committed text replaces the page's composition.
          browser_->DispatchInput("Input.insertText", {{"text", WideToUtf8(done)}});
          composition_shown_ = false;
        }
      }
      if (lp & GCS_COMPSTR) {
        std::wstring text = CompositionString(context.get(), GCS_COMPSTR);
        // An emptied composition is usually the first half of a commit: the
        // page's is cancelled only if the composition ends without one.
        if (text.empty()) return true;
        // When given, the cursor position is in UTF-16 units and is clamped into the text, e.g. 7
        // in a 5-unit text becomes 5; otherwise the cursor sits at the end.
        LONG cursor = (lp & GCS_CURSORPOS) ? ImmGetCompositionStringW(context.get(), GCS_CURSORPOS,
                                                                      nullptr, 0)
                                           : static_cast<LONG>(text.size());
        cursor = std::clamp<LONG>(cursor, 0, static_cast<LONG>(text.size()));
        // Offsets in the page count UTF-16 units, as here.
        browser_->DispatchInput("Input.imeSetComposition", {{"text", WideToUtf8(text)},
                                                            {"selectionStart", cursor},
                                                            {"selectionEnd", cursor}});
        composition_shown_ = true;
      }
      return true;
    }
    case WM_IME_ENDCOMPOSITION:
      composing_ = false;
      // Only a composition the page still shows is cancelled, by sending an empty one; after a
      // commit, composition_shown_ is already false.
      if (composition_shown_)
        browser_->DispatchInput("Input.imeSetComposition",
                                {{"text", ""}, {"selectionStart", 0}, {"selectionEnd", 0}});
      composition_shown_ = false;
      return true;
    case WM_IME_CHAR:
      return true;  // the composition's result went in whole already
  }
  return false;
}

}  // namespace korvac::runtime
