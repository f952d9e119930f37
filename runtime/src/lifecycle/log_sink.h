#pragma once

#include <string>

#include "include/internal/cef_types.h"

namespace korvac::runtime {

// Where LOG lines go: the settings' log file (appended), at the settings'
// minimum severity. Safe to call from any thread.
class LogSink {
 public:
  static void Configure(const std::wstring& file, cef_log_severity_t severity);
  static int MinLevel();
  static void Write(int severity, const char* file, int line, const std::string& text);
};

}  // namespace korvac::runtime
