/*
 * Keeps one log file shared by threads behind a single mutex. Open truncates or silences the log.
 * Write formats its text before taking the lock, then adds a local timestamp and CRLF, and flushes
 * each line.
 */
#include "installer/install_log.h"

#include <windows.h>

#include <cstdarg>

namespace korvac {
namespace {

constexpr size_t kLineLimit = 2048;  // longer lines are cut, never dropped

}  // namespace

InstallLog::InstallLog() = default;
InstallLog::~InstallLog() = default;

bool InstallLog::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty path or a failed open leaves file_ null, which makes Write return silently. Opening
  // with "wb" empties the log of an earlier run.
  file_.reset(path.empty() ? nullptr : std::fopen(path.c_str(), "wb"));
  path_ = file_ ? path : std::string();
  return static_cast<bool>(file_);
}

std::string InstallLog::DefaultPath() {
  char temporary[MAX_PATH] = {};
  const DWORD length = GetTempPathA(MAX_PATH, temporary);
  // A length of MAX_PATH or more is the size the path would need, so the buffer was too small.
  if (length == 0 || length >= MAX_PATH) return std::string();
  return std::string(temporary) + kFileName;
}

void InstallLog::Write(const char* format, ...) {
  char text[kLineLimit];
  va_list arguments;
  va_start(arguments, format);
  // Text beyond 2047 characters is cut, because vsnprintf keeps the last byte for the NUL.
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);

  SYSTEMTIME now{};
  GetLocalTime(&now);
  // The lock covers only the file work, so threads format their text in parallel.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  std::fprintf(file_.get(), "%04u-%02u-%02u %02u:%02u:%02u.%03u  %s\r\n", now.wYear, now.wMonth,
               now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, text);
  std::fflush(file_.get());
}

}  // namespace korvac
