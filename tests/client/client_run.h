#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "tests/support/files.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_search.h"

namespace korvac_test {

// Korvac.exe processes whose image lies in the folder (any letter case).
std::vector<DWORD> ClientProcessesIn(const std::wstring& folder);

// Visible browser windows ("CefBrowserWindow") of a process.
std::vector<HWND> BrowserWindowsOf(DWORD process_id);

// A left click at a point of the window's client area, as the user makes it.
void ClickAt(HWND window, int x, int y);

// A private copy of the client (Korvac.exe and the runtime's DLLs) in a fresh
// folder, and the one client process the test starts from it. The process is
// closed like a user would (WM_CLOSE to its windows) when the object goes;
// only if that fails is it terminated.
class ClientRun {
 public:
  explicit ClientRun(const std::wstring& name);
  ~ClientRun();
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  const std::wstring& folder() const { return folder_; }
  std::wstring exe() const { return folder_ + L"Korvac.exe"; }

  // Starts the copy; arguments follow the quoted program path. A position
  // is handed over as the start-up position (STARTF_USEPOSITION), where the
  // system puts the process's first default-placed window; creation_flags
  // go to CreateProcess.
  bool Start(const std::wstring& arguments, const std::wstring& current_folder = L"",
             std::optional<POINT> position = std::nullopt, DWORD creation_flags = 0);
  DWORD process_id() const { return process_id_; }
  bool Running() const;

  std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout);
  // Waits until the process shows at least count browser windows.
  std::vector<HWND> WaitForWindows(size_t count, std::chrono::milliseconds timeout) const;
  std::vector<HWND> Windows() const { return BrowserWindowsOf(process_id_); }
  // The first browser window not among `before` that shows within the time,
  // or null.
  HWND WaitForNewWindow(const std::vector<HWND>& before, std::chrono::milliseconds timeout) const;
  // Asks one window to close and waits (up to ten seconds) until the process
  // shows one window fewer.
  void CloseWindow(HWND window) const;

  // Closes every window of the process and waits for it to end.
  std::optional<DWORD> CloseAndWait(std::chrono::milliseconds timeout);

  // Adopts another client process (for instance one the updater started).
  void Adopt(DWORD process_id);

 private:
  std::wstring folder_;
  std::string copy_failures_;  // what of the client could not be copied
  korvac::UniqueHandle process_;
  DWORD process_id_ = 0;
};

// Makes the test recorder the prefix's program for "open" on http and https
// addresses, as a default web browser is registered (or on the schemes
// given, each registered as a URL protocol, as a handler such as
// "search-ms" is), and restores the old commands when it goes. The recorder
// appends each command line it gets to the log file named by
// KORVAC_RECORDER_LOG.
class DefaultBrowserRecorder {
 public:
  explicit DefaultBrowserRecorder(const std::wstring& log_file,
                                  const std::vector<std::wstring>& schemes = {L"http", L"https"});
  ~DefaultBrowserRecorder();
  // The command lines recorded so far, one per start.
  std::vector<std::string> Recorded() const;
  std::vector<std::string> WaitForRecords(size_t count, std::chrono::milliseconds timeout) const;

 private:
  std::wstring log_file_;
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
  std::vector<std::wstring> created_;  // scheme keys that did not exist before
};

using korvac::test::BinFolder;
using korvac::test::FileExists;
using korvac::test::FolderExists;
using korvac::test::LoopbackServer;
using korvac::test::ReadFileText;
using korvac::test::Request;
using korvac::test::RemoveTree;
using korvac::test::VisibleWindowsOf;

}  // namespace korvac_test
