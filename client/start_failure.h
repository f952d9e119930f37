#pragma once

#include <string>

namespace korvac {

// Why the browser runtime did not start, as far as it says.
enum class StartFailure {
  kUnknown,       // the runtime gives no reason
  kNoEngine,      // no browser engine on this machine
  kEngineFailed,  // an engine was found but could not be started or reached
};

// Asks the runtime after a failed CefInitialize, before CefShutdown. A
// runtime that cannot answer gives kUnknown.
StartFailure RuntimeStartFailure();

// One line in the runtime's log.
void LogStartFailure(StartFailure reason);

// Tells the user, in a message box, that the client cannot start and why,
// and where the log lies; returns when the user has closed it. Call it once
// the runtime has shut down: the box's message loop must run none of the
// runtime's tasks.
void ShowStartFailure(StartFailure reason, const std::wstring& log_file);

}  // namespace korvac
