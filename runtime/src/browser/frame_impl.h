#pragma once

#include <mutex>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_frame.h"

namespace korvac::runtime {

class BrowserImpl;

// A frame of a browser's page, named by the engine's frame id.
class FrameImpl : public CefFrame {
 public:
  FrameImpl(BrowserImpl* browser, std::string frame_id, int64 identifier, bool is_main);
  ~FrameImpl() override;

  const std::string& frame_id() const { return frame_id_; }
  void SetName(const std::wstring& name);
  void SetParent(const std::string& parent_id);
  std::string parent_id();
  // After LoadString the frame reports the given address, not the data URL
  // that carried the document.
  void ExpectVirtualUrl(const std::string& carrier, const std::wstring& shown);
  void OnNavigated(const std::string& url);
  // How many of the frame's commits the engine has reported so far.
  unsigned long long commits();
  void Detach();

  bool IsValid() override;
  void Undo() override { Command("undo"); }
  void Redo() override { Command("redo"); }
  void Cut() override { Command("cut"); }
  void Copy() override { Command("copy"); }
  void Paste() override { Command("paste"); }
  void Delete() override { Command("delete"); }
  void SelectAll() override { Command("selectAll"); }
  void ViewSource() override {}
  void LoadURL(const CefString& url) override;
  void LoadString(const CefString& string_val, const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  bool IsMain() override { return is_main_; }
  bool IsFocused() override { return is_main_; }
  CefString GetName() override;
  int64 GetIdentifier() override { return identifier_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;

 private:
  void Command(const char* name);

  // Released when the browser closes, which breaks the browser-frame cycle.
  CefRefPtr<BrowserImpl> browser_;
  const std::string frame_id_;
  const int64 identifier_;
  const bool is_main_;
  std::mutex mutex_;
  std::wstring url_;
  std::wstring name_;
  std::string parent_id_;
  std::string carrier_url_;
  std::wstring virtual_url_;
  bool carrier_committed_ = false;
  unsigned long long commits_ = 0;
  bool detached_ = false;
  IMPLEMENT_REFCOUNTING(FrameImpl);
};

}  // namespace korvac::runtime
