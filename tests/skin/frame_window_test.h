#pragma once

// A skinned frame window of the test's own process, driven as the system
// drives it: messages pumped the way the toolkit's loop does, clicks posted
// at a control's middle, controls read back by name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/gdi_handles.h"
#include "common/scoped_com.h"
#include "skin/control.h"
#include "skin/skin_host.h"

namespace skintest {

// Frame: a CWindowWnd of the program whose skin() is its CSkinHostUI and
// that deletes itself when its window goes.
template <typename Frame>
class FrameWindowTest : public ::testing::Test {
 protected:
  // Makes the frame's window as its program does, centred on the screen.
  void Make(const char* title, int width, int height) {
    SkinUI::CSkinHostUI::SetInstance(GetModuleHandleA(nullptr));
    frame_ = new Frame;
    window_.reset(frame_->Create(nullptr, title,
                                 WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                     WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 0, 0, 0, width, height));
    ASSERT_TRUE(window_);
    frame_->CenterWindow();
  }

  void TearDown() override {
    // A window its program closed is gone already; its handle is no longer ours.
    if (!IsWindow(window_.get())) window_.release();
    window_.reset();
    Pump(50);
  }

  // Delivers what is waiting for `ms`; false once the quit message came.
  bool Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
          quit_ = true;
          return false;
        }
        if (!SkinUI::CSkinHostUI::TranslateMessage(&message)) {
          TranslateMessage(&message);
          DispatchMessageA(&message);
        }
      }
      Sleep(5);
    } while (GetTickCount() - start < ms);
    return true;
  }

  SkinUI::CControlUI* Control(const char* name) {
    SkinUI::CControlUI* control = frame_->skin().FindControl(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  std::string Text(const char* name) { return Control(name)->GetText(); }
  bool Visible(const char* name) { return Control(name)->IsVisible(); }

  // A left click in the middle of the control, as the mouse sends it.
  void Click(const char* name) {
    const RECT pos = Control(name)->GetPos();
    const LPARAM point = MAKELPARAM((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
    PostMessageA(window_.get(), WM_MOUSEMOVE, 0, point);
    PostMessageA(window_.get(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(window_.get(), WM_LBUTTONUP, 0, point);
    Pump(100);
  }

  // n of the one panel "<prefix>n" (1 to count) that shows; 0 when none or
  // several do.
  int ShownPanel(const std::string& prefix, int count) {
    int shown = 0;
    for (int n = 1; n <= count; ++n) {
      if (Visible((prefix + std::to_string(n)).c_str())) shown = shown ? -1 : n;
    }
    return shown < 0 ? 0 : shown;
  }

  korvac::ScopedCom com_;  // before the window, which uses COM until it is destroyed
  Frame* frame_ = nullptr;
  korvac::UniqueWindow window_;
  bool quit_ = false;
};

}  // namespace skintest
