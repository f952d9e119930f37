#pragma once

#include <string>

#include "common/unique_handle.h"
#include "command_line_impl.h"

namespace korvac::runtime {

// The Chromium-family browser behind the runtime: found, started headless on
// a profile folder, and reached through the DevTools port it writes there.
class EngineProcess {
 public:
  // Under Wine the host's Chromium (a Linux program Wine can start); on
  // Windows the registered chrome.exe or msedge.exe. Empty when none.
  static std::wstring FindEngine();
  // True when the paths handed to the engine must be host (Unix) paths.
  static bool UnderWine();
  // The engine's view of a Windows path.
  static std::wstring EnginePath(const std::wstring& windows_path);

  // Starts the engine with command_line (program included) and waits for
  // its DevTools port, at most timeout_ms.
  bool Start(CefRefPtr<CommandLineImpl> command_line, const std::wstring& profile,
             DWORD timeout_ms);
  void Terminate();

  int port() const { return port_; }
  const std::wstring& browser_path() const { return browser_path_; }

 private:
  UniqueHandle process_;
  int port_ = 0;
  std::wstring browser_path_;
};

}  // namespace korvac::runtime
