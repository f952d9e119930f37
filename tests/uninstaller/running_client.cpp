// Stands in for a running Korvac.exe: holds the client's mutex, shows a
// browser window whose title a page has changed, and keeps a file open
// without sharing until the window is closed.
//   running_client.exe hold=PATH delay=MS chain=1 title=TEXT (title last)
// On WM_CLOSE it takes `delay` ms to shut down, as a browser does. With
// chain=1 the browser window owns a hidden window that owns another, the
// chain of top-level windows the client's window search climbs.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/unique_handle.h"

namespace {

DWORD g_close_delay = 0;

std::string Argument(const char* command_line, const char* key, bool to_end) {
  const char* found = std::strstr(command_line, key);
  if (found == nullptr) return std::string();
  found += std::strlen(key);
  const char* end = to_end ? found + std::strlen(found) : std::strchr(found, ' ');
  return end ? std::string(found, end) : std::string(found);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    Sleep(g_close_delay);
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const char* command_line = GetCommandLineA();
  g_close_delay = static_cast<DWORD>(std::atoi(Argument(command_line, "delay=", false).c_str()));
  const korvac::UniqueHandle mutex(CreateMutexA(nullptr, FALSE, "KorvacCef"));
  const std::string hold = Argument(command_line, "hold=", false);
  const korvac::UniqueFileHandle held(CreateFileA(hold.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                  nullptr));
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = "CefBrowserWindow";
  RegisterClassA(&window_class);
  HWND browser =
      CreateWindowExA(0, "CefBrowserWindow", Argument(command_line, "title=", true).c_str(),
                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                      instance, nullptr);
  if (Argument(command_line, "chain=", false) == "1") {
    // Owned windows go with their owner.
    HWND owned = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, browser, nullptr, instance,
                                 nullptr);
    CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, owned, nullptr, instance, nullptr);
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
