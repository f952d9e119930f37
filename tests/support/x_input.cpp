#include "tests/support/x_input.h"

#include "common/unique_handle.h"

namespace korvac::test {

bool Xdotool(const std::string& arguments) {
  // Under Wine a host program's process handle cannot be waited on: the
  // shell around xdotool leaves its exit status in a file once it is done.
  static int calls = 0;
  const std::string done = "/tmp/korvac-xdotool-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++calls);
  std::wstring done_here = L"Z:" + std::wstring(done.begin(), done.end());
  for (wchar_t& c : done_here)
    if (c == L'/') c = L'\\';
  std::string command = "sh -c \"xdotool \\\"$@\\\"; echo $? > " + done + "\" sh " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started))
    return false;
  korvac::UniqueHandle process(started.hProcess);
  korvac::UniqueHandle thread(started.hThread);
  std::string status;
  for (int i = 0; i < 200 && status.empty(); ++i) {
    Sleep(50);
    korvac::UniqueFileHandle file(CreateFileW(done_here.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) continue;
    char text[16] = {};
    DWORD read = 0;
    ReadFile(file.get(), text, sizeof(text) - 1, &read, nullptr);
    if (read > 0 && text[read - 1] == '\n') status = text;
  }
  DeleteFileW(done_here.c_str());
  Sleep(150);  // the window's answer to the input
  return status == "0\n";
}

bool MoveTo(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return Xdotool("mousemove " + std::to_string(point.x) + " " + std::to_string(point.y));
}

bool ClickAt(HWND window, int x, int y, int button) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return Xdotool("mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) +
                 " click " + std::to_string(button));
}

bool PressKeys(const std::string& keys) { return Xdotool("key --delay 60 " + keys); }

bool TypeText(const std::string& text) {
  // One argument of the host program's command line, by the system's rules:
  // backslashes are doubled only before a quote, and a quote is escaped.
  std::string quoted;
  size_t slashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    quoted += c;
  }
  quoted.append(2 * slashes, '\\');
  return Xdotool("type --delay 30 \"" + quoted + "\"");
}

}  // namespace korvac::test
