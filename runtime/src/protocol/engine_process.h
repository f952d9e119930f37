#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/unique_handle.h"
#include "common/unique_socket.h"
#include "protocol/pipe_channel.h"
#include "values/command_line_impl.h"

namespace korvac::runtime {

// The Chromium-family browser behind the runtime: found, and started
// headless on a profile folder with its DevTools protocol on a pipe that
// only the runtime holds. No port is opened, so no other program on the
// machine can reach the engine; and the engine ends when its pipe closes,
// which is also when the process holding the runtime ends, however it ends.
class EngineProcess {
 public:
  // Under Wine the host's Chromium (a Linux program Wine can start); on
  // Windows the registered chrome.exe or msedge.exe. Empty when none.
  static std::wstring FindEngine();
  // True when the paths handed to the engine must be host (Unix) paths.
  static bool UnderWine();
  // The engine's view of a Windows path.
  static std::wstring EnginePath(const std::wstring& windows_path);
  // Likewise, false when the path has no such view (a path the host cannot
  // name): a path handed to the page must be the one the user chose.
  static bool ToEnginePath(const std::wstring& windows_path, std::wstring* engine_path);

  EngineProcess() = default;
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Starts the engine with command_line (program and pipe switch included)
  // and opens channel on the other end of its pipe.
  bool Start(CefRefPtr<CommandLineImpl> command_line, PipeChannel* channel);
  // Ends the engine and every process it started, at once (the runtime asks
  // the engine to close first): on Windows with its job; under Wine through
  // its wrapper, told so on the lifeline.
  void Terminate();

 private:
  bool StartOnWindows(CefRefPtr<CommandLineImpl> command_line, PipeChannel* channel);
  bool StartUnderWine(CefRefPtr<CommandLineImpl> command_line, PipeChannel* channel);

  UniqueHandle process_;
  // Windows: the engine and every process it starts are ended with this
  // job, that is when the process holding the runtime ends.
  UniqueHandle job_;
  // Under Wine: Winsock, from the first start on, and the runtime's end of
  // the engine wrapper's lifeline (closed before Winsock ends; the channel
  // holds it only while it hangs up).
  std::optional<ScopedWinsock> winsock_;
  std::shared_ptr<const UniqueSocket> lifeline_;
};

}  // namespace korvac::runtime
