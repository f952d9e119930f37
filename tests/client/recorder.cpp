// Test recorder: stands in for the user's default web browser (and, renamed
// Loader.exe, for the updater). It appends one line to the file that
// KORVAC_RECORDER_LOG names, or to recorded.txt beside itself: the show state
// it was asked for ("show=N", or "show=-" when none) and, after one blank, its
// raw command line as UTF-8.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/text.h"

namespace {

std::string Show() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return "show=-";
  return "show=" + std::to_string(startup.wShowWindow);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t log[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"KORVAC_RECORDER_LOG", log, MAX_PATH)) {
    GetModuleFileNameW(nullptr, log, MAX_PATH);
    std::wstring beside(log);
    beside = beside.substr(0, beside.find_last_of(L'\\') + 1) + L"recorded.txt";
    wcsncpy(log, beside.c_str(), MAX_PATH - 1);
  }
  // Several starts may race; the exclusive append of each line is enough.
  for (int attempt = 0; attempt < 50; ++attempt) {
    FILE* file = _wfopen(log, L"ab");
    if (file) {
      const std::string line = Show() + " " + korvac::WideToUtf8(GetCommandLineW()) + "\n";
      fwrite(line.data(), 1, line.size(), file);
      fclose(file);
      return 0;
    }
    Sleep(20);
  }
  return 1;
}
