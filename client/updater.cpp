/*
 * Checks that the updater exists as a file and starts it as a separate process that the client
 * leaves running.
 */
#include "client/updater.h"

#include <windows.h>

#include "common/unique_handle.h"

namespace korvac {

bool UpdaterPresent(const std::wstring& updater_path) {
  const DWORD attributes = GetFileAttributesW(updater_path.c_str());
  // INVALID_FILE_ATTRIBUTES stands for a missing or unreadable path, so either counts as absent,
  // as does a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StartUpdater(const std::wstring& updater_path) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(updater_path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return false;
  }
  // Released in reverse order: the thread handle first, then the process.
  UniqueHandle process(started.hProcess);
  // Both handles are closed on return, which does not stop the started process.
  UniqueHandle thread(started.hThread);
  return true;
}

}  // namespace korvac
