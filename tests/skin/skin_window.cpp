#include "tests/skin/skin_window.h"

#include <cstdio>

#include "skin/button_gif.h"

namespace skintest {

SkinWindow::SkinWindow(const std::string& skin, int width, int height) : skin_(skin) {
  SkinUI::CSkinHostUI::SetInstance(::GetModuleHandleA(nullptr));
  Create(nullptr, "skin test", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_TOPMOST, 40, 40, width, height);
  ShowWindow(true, true);
  ::UpdateWindow(GetHWND());
  Pump(50);
}

SkinWindow::~SkinWindow() {
  if (GetHWND() != nullptr) ::DestroyWindow(GetHWND());
}

LRESULT SkinWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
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

uint32_t SkinWindow::Pixel(int x, int y) {
  ::UpdateWindow(GetHWND());
  HDC dc = ::GetDC(GetHWND());
  COLORREF c = ::GetPixel(dc, x, y);
  ::ReleaseDC(GetHWND(), dc);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

std::vector<uint32_t> SkinWindow::Capture(const char* bmp_path) {
  ::UpdateWindow(GetHWND());
  RECT client;
  ::GetClientRect(GetHWND(), &client);
  const int width = client.right, height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC window_dc = ::GetDC(GetHWND());
  HDC memory = ::CreateCompatibleDC(window_dc);
  HBITMAP bitmap = ::CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, window_dc, 0, 0, SRCCOPY);
  ::GdiFlush();
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(GetHWND(), window_dc);
  if (bmp_path != nullptr) {
    std::string bytes = BmpBytes(width, height, [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; });
    if (FILE* file = std::fopen(bmp_path, "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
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
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  return path;
}

std::string BmpBytes(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  const int row = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + row * height;
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  for (int y = height - 1; y >= 0; --y) {
    std::string line(row, '\0');
    for (int x = 0; x < width; ++x) {
      uint32_t c = colour(x, y);
      line[x * 3] = static_cast<char>(c & 0xFF);
      line[x * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
      line[x * 3 + 2] = static_cast<char>((c >> 16) & 0xFF);
    }
    bytes += line;
  }
  return bytes;
}

std::string WriteBmp(const char* name, int width, int height, const std::function<uint32_t(int, int)>& colour) {
  return WriteFile(name, BmpBytes(width, height, colour));
}

HMODULE MakeResourceModule(const char* type, int id, const std::string& bytes) {
  char self[MAX_PATH], folder[MAX_PATH], copy[MAX_PATH];
  ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  ::GetTempPathA(MAX_PATH, folder);
  ::GetTempFileNameA(folder, "res", 0, copy);
  if (!::CopyFileA(self, copy, FALSE)) return nullptr;
  HANDLE update = ::BeginUpdateResourceA(copy, FALSE);
  if (update == nullptr) return nullptr;
  ::UpdateResourceA(update, type, MAKEINTRESOURCEA(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                    const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  if (!::EndUpdateResourceA(update, FALSE)) return nullptr;
  return ::LoadLibraryExA(copy, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace skintest
