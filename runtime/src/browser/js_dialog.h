#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "common/gdi_handles.h"

namespace korvac::runtime {

// A page's JavaScript dialog (alert, confirm, prompt, the leave-page
// question) as a window of its own owned by the browser window, which stays
// disabled while the dialog is open, as a modal dialog's owner does. It is
// modeless to the UI thread: every browser keeps running, and the answer
// arrives through the callback. Destroying the object (or the owner) closes
// the dialog without an answer.
class JsDialog {
 public:
  enum class Kind { Alert, Confirm, Prompt, LeavePage };
  struct Answer {
    bool accept = false;
    std::wstring text;          // what a prompt's field held
    bool no_more_dialogs = false;  // the user ticked "no more dialogs from this page"
  };
  struct Content {
    Kind kind = Kind::Alert;
    std::wstring origin;  // shown in the title: who is asking
    std::wstring message;
    std::wstring default_text;    // a prompt's field at first
    bool offer_no_more = false;   // show the "no more dialogs" box
    bool chinese = true;          // button and title texts
  };
  using Done = std::function<void(const Answer&)>;

  // The protocol's name of the dialog type; nothing for one it does not name.
  static bool KindOf(const std::string& type, Kind* kind);

  // Shows the dialog; nullptr when its window could not be made (the caller
  // answers the page itself then).
  static std::unique_ptr<JsDialog> Show(HWND owner, const Content& content, Done done);
  ~JsDialog();
  JsDialog(const JsDialog&) = delete;
  JsDialog& operator=(const JsDialog&) = delete;

  HWND hwnd() const { return hwnd_.get(); }

  // Keyboard navigation (Tab, Enter, Escape) of open dialogs; the UI
  // thread's message loops call it before dispatching a message.
  static bool PreTranslate(MSG* msg);

 private:
  JsDialog(HWND owner, const Content& content, Done done);
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Layout(HWND hwnd);
  void Finish(bool accept);
  void Close();

  HWND owner_;
  Content content_;
  Done done_;
  // Released from WM_DESTROY when the owner's end takes the dialog with it.
  korvac::UniqueWindow hwnd_;
  HWND edit_ = nullptr;
  HWND no_more_ = nullptr;
  korvac::UniqueGdiObject font_;
  bool owner_was_enabled_ = false;
};

}  // namespace korvac::runtime
