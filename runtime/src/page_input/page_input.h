#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "page_input/edit_menu.h"
#include "page_input/page_message.h"
#include "page_input/page_tooltip.h"

namespace korvac::runtime {

class BrowserImpl;

// What a windowed browser gives its user around the page and a headless
// engine does not: the system clipboard both ways, the standard context
// menu of text, the page's cursor, title tooltips and input method
// composition. The page's side runs in the runtime's page world
// (page_input.js); its messages are bounded (page_message.h) and a copy or
// a menu is trusted only in answer to the user's own input.
//
// Lives on the UI thread, called from the browser window's message handler
// and with the page world's messages.
class PageInput {
 public:
  explicit PageInput(BrowserImpl* browser);
  ~PageInput();
  PageInput(const PageInput&) = delete;
  PageInput& operator=(const PageInput&) = delete;

  void OnWindowCreated(HWND hwnd);
  void OnWindowDestroyed();
  // A key the user pressed; true when it was handled here and must not reach
  // the page as a key (paste: the engine would paste its own clipboard).
  bool OnKeyDown(WPARAM vk, bool system_key);
  void OnMouseDown(UINT msg, LPARAM lp);
  void OnWheel();
  bool OnSetCursor(HWND hwnd, LPARAM lp);
  // WM_IME_* messages; true when handled (with the result to return).
  bool OnImeMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

 private:
  struct MenuRequest {
    ULONGLONG at = 0;
    bool by_keyboard = false;
    POINT screen = {};
  };
  void OnMessage(const PageMessage& message, bool top_frame);
  void ShowMenu(const PageMessage& message, bool top_frame);
  void Run(EditCommand command);
  void Paste();
  void SendShortcut(WPARAM vk, int modifiers);
  void PlaceImeWindows();
  void SetCursorNow();

  BrowserImpl* browser_;  // owns this object
  HWND hwnd_ = nullptr;
  PageCursor cursor_ = PageCursor::Arrow;
  PageTooltip tooltip_;
  ULONGLONG last_user_input_ = 0;  // GetTickCount64 of the user's last key or click
  std::optional<MenuRequest> menu_request_;
  bool menu_open_ = false;
  std::optional<RECT> caret_;  // the focused field in the main frame, client coordinates
  bool composing_ = false;
  bool composition_shown_ = false;  // the page shows a composition not yet committed
};

}  // namespace korvac::runtime
