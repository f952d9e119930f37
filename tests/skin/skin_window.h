#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "skin/dialog_builder.h"
#include "skin/skin_host.h"
#include "skin/window_wnd.h"
#include "tests/support/screen_pictures.h"

namespace skintest {

// A real top-level window built from a skin document string, as the
// installer and the uninstaller build theirs: its host, its builder
// callback (which makes "ButtonGif"), and a record of the notifications.
// Input is posted to it as the system would deliver it; the mouse cursor is
// moved to the point first, so that hover tracking sees it there.
class SkinWindow : public SkinUI::CWindowWnd, public SkinUI::INotifyUI, public SkinUI::IDialogBuilderCallback {
 public:
  struct Notice {
    std::string type;
    std::string sender;  // the sender's name
  };

  SkinWindow(const std::string& skin, int width, int height);
  ~SkinWindow() override;

  SkinUI::CSkinHostUI& host() { return host_; }
  SkinUI::CControlUI* root() const { return root_; }
  template <typename T>
  T* Find(const char* name) {
    return dynamic_cast<T*>(host_.FindControl(name));
  }

  // Runs the message loop as the programs do for `ms` milliseconds, or
  // until `done` holds (checked after every message and every 5 ms).
  void Pump(DWORD ms);
  bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms);

  // The colour now shown at a client point, 0xRRGGBB.
  uint32_t Pixel(int x, int y);
  // The window's client area as 0xRRGGBB rows; also written to `bmp_path`
  // when given.
  std::vector<uint32_t> Capture(const char* bmp_path = nullptr);

  void MouseMove(int x, int y);
  void MouseDown(int x, int y);
  void MouseUp(int x, int y);
  void Click(int x, int y);
  // A key pressed and released; the message loop turns it into characters.
  void Key(UINT vk, bool ctrl = false);
  // A character as an input method delivers it (UTF-16).
  void Char(wchar_t ch);
  void Type(const std::wstring& text);

  std::vector<Notice> notices;
  std::function<void(SkinUI::NotifyMsgUI&)> on_notify;

 protected:
  const char* GetWindowClassName() const override { return "SkinTestWindow"; }
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Notify(SkinUI::NotifyMsgUI& msg) override;
  SkinUI::CControlUI* CreateControl(const char* tag) override;

 private:
  void PostMouse(UINT message, int x, int y, WPARAM keys);

  std::string skin_;
  SkinUI::CSkinHostUI host_;
  SkinUI::CControlUI* root_ = nullptr;
};

using korvac::test::BmpBytes;
// Writes a file of that name into the temporary folder; returns its path.
std::string WriteBmp(const char* name, int width, int height, const std::function<uint32_t(int, int)>& colour);
std::string WriteFile(const char* name, const std::string& bytes);

// A module that holds `bytes` as resource `id` of `type`, made from a copy
// of this program with the system's resource updater and loaded as data.
korvac::UniqueModule MakeResourceModule(const char* type, int id, const std::string& bytes);

}  // namespace skintest
