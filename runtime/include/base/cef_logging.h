#pragma once

#include <sstream>
#include <string>

#include "include/internal/cef_export.h"

// Stream-style logging: LOG(WARNING) << "text". Lines below the minimum level
// are not formatted at all. The level and the log file come from the
// settings given to CefInitialize.
namespace cef_logging {

typedef int LogSeverity;
const LogSeverity LOG_VERBOSE = -1;
const LogSeverity LOG_INFO = 0;
const LogSeverity LOG_WARNING = 1;
const LogSeverity LOG_ERROR = 2;
const LogSeverity LOG_FATAL = 3;
const LogSeverity LOG_NUM_SEVERITIES = 4;
const LogSeverity LOG_DFATAL = LOG_ERROR;
// <windows.h> defines ERROR as 0, which turns LOG(ERROR) into LOG_0.
const LogSeverity LOG_0 = LOG_ERROR;

CEF_EXPORT int GetMinLogLevel();
CEF_EXPORT int GetVlogLevel(const char* file_start, size_t N);

class CEF_EXPORT LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  ~LogMessage();
  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::ostringstream stream_;
};

// Swallows the stream expression when the line is off.
class LogMessageVoidify {
 public:
  LogMessageVoidify() {}
  void operator&(std::ostream&) {}
};

}  // namespace cef_logging

namespace logging = cef_logging;

#define LOG_IS_ON(severity) ((::cef_logging::LOG_##severity) >= ::cef_logging::GetMinLogLevel())
#define VLOG_IS_ON(verboselevel) \
  ((verboselevel) <= ::cef_logging::GetVlogLevel(__FILE__, sizeof(__FILE__)))

#define LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::cef_logging::LogMessageVoidify() & (stream)

#define LOG_STREAM(severity) \
  ::cef_logging::LogMessage(__FILE__, __LINE__, ::cef_logging::LOG_##severity).stream()

#define LOG(severity) LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity))
#define LOG_IF(severity, condition) \
  LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))
#define VLOG(verboselevel)                                                             \
  LAZY_STREAM(::cef_logging::LogMessage(__FILE__, __LINE__, -(verboselevel)).stream(), \
              VLOG_IS_ON(verboselevel))

#ifdef NDEBUG
#define DLOG(severity) LAZY_STREAM(LOG_STREAM(severity), false)
#define DCHECK(condition) LAZY_STREAM(LOG_STREAM(ERROR), false)
#else
#define DLOG(severity) LOG(severity)
#define DCHECK(condition) LOG_IF(ERROR, !(condition)) << "Check failed: " #condition ". "
#endif
#define CHECK(condition) LOG_IF(FATAL, !(condition)) << "Check failed: " #condition ". "
#define NOTREACHED() DCHECK(false)
