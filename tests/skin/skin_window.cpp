/*
 * Drives a real skinned window for tests. Create sends WM_CREATE, and there HandleMessage builds
 * the control tree from the skin text, with this object as builder callback and notifier. Every
 * later message goes to the host first, and to CWindowWnd only when the host does not take it.
 * Input helpers post messages and then pump, so each one is handled before the call returns.
 */
#include "tests/skin/skin_window.h"

#include <cstdio>

#include "common/text.h"
#include "skin/button_gif.h"
#include "tests/support/screen_pictures.h"

namespace skintest {

SkinWindow::SkinWindow(const std::string& skin, int width, int height) : skin_(skin) {
  // Set before Create, so it is in place when WM_CREATE builds the skin.
  SkinUI::CSkinHostUI::SetInstance(::GetModuleHandleA(nullptr));
  Create(nullptr, "skin test", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_TOPMOST, 40, 40, width, height);
  ShowWindow(true, true);
  ::UpdateWindow(GetHWND());
  // Lets the first paint and the messages queued by showing be handled before the test goes on.
  Pump(50);
}

SkinWindow::~SkinWindow() {
  if (GetHWND() != nullptr) ::DestroyWindow(GetHWND());
}

LRESULT SkinWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    // The host is initialised before the builder, which receives it, and the root is attached only
    // once it is built. Returning 0 lets creation go on.
    host_.Init(GetHWND());
    SkinUI::CDialogBuilder builder;
    root_ = builder.Create(skin_.c_str(), nullptr, this, &host_);
    host_.AttachDialog(root_);
    host_.AddNotifier(this);
    return 0;
  }
  LRESULT result = 0;
  if (host_.MessageHandler(message, wparam, lparam, result)) return result;
  return CWindowWnd::HandleMessage(message, wparam, lparam);
}

void SkinWindow::Notify(SkinUI::NotifyMsgUI& msg) {
  // A notice without a sender records an empty name, and it is recorded before on_notify runs.
  notices.push_back({msg.type, msg.sender != nullptr ? msg.sender->GetName() : ""});
  if (on_notify) on_notify(msg);
}

SkinUI::CControlUI* SkinWindow::CreateControl(const char* tag) {
  if (std::string(tag) == "ButtonGif") return new SkinUI::CButtonGifUI;
  return nullptr;
}

void SkinWindow::Pump(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// Checks done after each message and again once the queue is empty. Then it waits at most 5 ms for
// new input instead of spinning. The unsigned tick difference stays right across a GetTickCount
// wrap. Pump passes a test that never holds, so it always runs the full time.
bool SkinWindow::PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!SkinUI::CSkinHostUI::TranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
      if (done()) return true;
    }
    if (done()) return true;
    if (::GetTickCount() - start >= timeout_ms) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// UpdateWindow first, so pending paints are on screen before the pixel is read.
uint32_t SkinWindow::Pixel(int x, int y) {
  ::UpdateWindow(GetHWND());
  return korvac::test::ShownPixel(GetHWND(), x, y);
}

std::vector<uint32_t> SkinWindow::Capture(const char* bmp_path) {
  ::UpdateWindow(GetHWND());
  RECT client;
  ::GetClientRect(GetHWND(), &client);
  // The client rect starts at 0,0, so right and bottom are the width and height of the saved
  // picture.
  std::vector<uint32_t> pixels = korvac::test::CapturePixels(GetHWND(), client);
  if (bmp_path != nullptr) {
    korvac::test::SaveBmp(korvac::AnsiToWide(bmp_path), client.right, client.bottom, pixels);
  }
  return pixels;
}

void SkinWindow::PostMouse(UINT message, int x, int y, WPARAM keys) {
  POINT screen{x, y};
  ::ClientToScreen(GetHWND(), &screen);
  ::SetCursorPos(screen.x, screen.y);
  ::PostMessageA(GetHWND(), message, keys, MAKELPARAM(x, y));
  Pump(30);
}

void SkinWindow::MouseMove(int x, int y) { PostMouse(WM_MOUSEMOVE, x, y, 0); }
void SkinWindow::MouseDown(int x, int y) { PostMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
void SkinWindow::MouseUp(int x, int y) { PostMouse(WM_LBUTTONUP, x, y, 0); }

void SkinWindow::Click(int x, int y) {
  MouseMove(x, y);
  MouseDown(x, y);
  MouseUp(x, y);
}

void SkinWindow::Key(UINT vk, bool ctrl) {
  // lparam holds repeat count 1 and the scan code in bits 16 to 23; the key-up message also sets
  // bits 30 and 31. For ctrl, Control stays marked down in this thread's keyboard state while both
  // messages are handled.
  const UINT scan = ::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
  BYTE state[256];
  ::GetKeyboardState(state);
  if (ctrl) {
    state[VK_CONTROL] = 0x80;
    ::SetKeyboardState(state);
  }
  ::PostMessageA(GetHWND(), WM_KEYDOWN, vk, 1 | (scan << 16));
  Pump(20);
  ::PostMessageA(GetHWND(), WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
  Pump(20);
  if (ctrl) {
    state[VK_CONTROL] = 0;
    ::SetKeyboardState(state);
  }
}

void SkinWindow::Char(wchar_t ch) {
  // Posted as Unicode: the system hands it to the ANSI window in the
  // ANSI code page, as it does with what an input method produces.
  ::PostMessageW(GetHWND(), WM_CHAR, ch, 1);
  Pump(20);
}

void SkinWindow::Type(const std::wstring& text) {
  for (wchar_t ch : text) {
    // VkKeyScanW gives -1 when no key makes the character, and bit 0x100 means Shift is needed. So
    // 'a' is sent as key A, while 'A' and anything above 0x7F go as WM_CHAR.
    SHORT vk = ch < 0x80 ? ::VkKeyScanW(ch) : -1;
    if (vk != -1 && !(vk & 0x100)) {
      Key(LOBYTE(vk));
    } else {
      Char(ch);
    }
  }
}

std::string WriteFile(const char* name, const std::string& bytes) {
  char folder[MAX_PATH];
  ::GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + name;
  // The path is returned whether or not the file could be written.
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  return path;
}

std::string WriteBmp(const char* name, int width, int height, const std::function<uint32_t(int, int)>& colour) {
  return WriteFile(name, BmpBytes(width, height, colour));
}

korvac::UniqueModule MakeResourceModule(const char* type, int id, const std::string& bytes) {
  char self[MAX_PATH], folder[MAX_PATH], copy[MAX_PATH];
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  ::GetTempPathA(MAX_PATH, folder);
  ::GetTempFileNameA(folder, "res", 0, copy);
  // GetTempFileNameA with 0 creates an empty file of a unique name, which CopyFileA overwrites
  // because its fail-if-exists argument is FALSE.
  if (!::CopyFileA(self, copy, FALSE)) return korvac::UniqueModule();
  HANDLE update = ::BeginUpdateResourceA(copy, FALSE);  // EndUpdateResource releases it
  if (update == nullptr) return korvac::UniqueModule();
  ::UpdateResourceA(update, type, MAKEINTRESOURCEA(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                    const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  // EndUpdateResource with FALSE writes the change into the copy. The copy is then loaded as data,
  // so none of its code runs; any failed step gives an empty module.
  if (!::EndUpdateResourceA(update, FALSE)) return korvac::UniqueModule();
  return korvac::UniqueModule(::LoadLibraryExA(copy, nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

}  // namespace skintest
