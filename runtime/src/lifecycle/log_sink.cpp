/*
 * Receives every cef_logging message and writes it, with a timestamped header, to a log file, or
 * to the debugger output when no file is set. Configure sets the file and the lowest severity that
 * passes, both under one mutex. The level is also kept in an atomic, so the logging macros read it
 * without locking. Each message is written when its LogMessage is destroyed, and a fatal one then
 * ends the program.
 */
#include "lifecycle/log_sink.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/unique_handle.h"
#include "include/base/cef_logging.h"

namespace korvac::runtime {
namespace {

// Until Configure is called, INFO and above pass and lines go to the debugger output.
std::atomic<int> g_min_level{cef_logging::LOG_INFO};
std::mutex g_mutex;
std::wstring g_file;

int LevelFromSeverity(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE:
      return cef_logging::LOG_VERBOSE;
    case LOGSEVERITY_INFO:
    case LOGSEVERITY_DEFAULT:
      return cef_logging::LOG_INFO;
    case LOGSEVERITY_WARNING:
      return cef_logging::LOG_WARNING;
    case LOGSEVERITY_ERROR:
      return cef_logging::LOG_ERROR;
    // Mapping to LOG_NUM_SEVERITIES puts the threshold above every severity, so nothing is logged.
    case LOGSEVERITY_DISABLE:
    default:
      return cef_logging::LOG_NUM_SEVERITIES;
  }
}

// Any severity not listed, such as verbose levels below INFO, is named "VERBOSE".
const char* SeverityName(int severity) {
  switch (severity) {
    case cef_logging::LOG_INFO:
      return "INFO";
    case cef_logging::LOG_WARNING:
      return "WARNING";
    case cef_logging::LOG_ERROR:
      return "ERROR";
    case cef_logging::LOG_FATAL:
      return "FATAL";
    default:
      return "VERBOSE";
  }
}

}  // namespace

void LogSink::Configure(const std::wstring& file, cef_log_severity_t severity) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_file = file;
  g_min_level = LevelFromSeverity(severity);
}

int LogSink::MinLevel() { return g_min_level; }

void LogSink::Write(int severity, const char* file, int line, const std::string& text) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  const char* base = file;
  // Keeps only what follows the last slash or backslash, so "a/b\\c.cpp" becomes "c.cpp".
  for (const char* p = file; p && *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  char head[160];
  // The header is month and day, then hour, minute, second and milliseconds, severity, base name
  // and line. snprintf cuts a longer header at 159 characters.
  std::snprintf(head, sizeof(head), "[%02u%02u/%02u%02u%02u.%03u:%s:%s(%d)] ", t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, SeverityName(severity),
                base ? base : "", line);
  std::string entry = head + text + "\n";

  // The entry is formatted before locking, so the mutex covers only choosing where it goes and
  // writing it.
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_file.empty()) {
    OutputDebugStringA(entry.c_str());
    return;
  }
  // Opened per line so that the file can be read, moved or removed while the
  // program runs, as a crash-time log must be.
  UniqueFileHandle h(CreateFileW(g_file.c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A file that cannot be opened drops the line without notice.
  if (!h) return;
  DWORD written = 0;
  WriteFile(h.get(), entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
}

}  // namespace korvac::runtime

namespace cef_logging {

int GetMinLogLevel() { return korvac::runtime::LogSink::MinLevel(); }

// Negating the minimum level turns a verbose threshold, which lies below LOG_INFO, into a positive
// verbosity, and INFO into 0.
int GetVlogLevel(const char*, size_t) { return -korvac::runtime::LogSink::MinLevel(); }

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  korvac::runtime::LogSink::Write(severity_, file_, line_, stream_.str());
  // The line is written before abort, so the fatal message reaches the log.
  if (severity_ == LOG_FATAL) std::abort();
}

}  // namespace cef_logging
