#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace korvac {

// The installation log: one line per event, each with its local time, in
// the ANSI code page like every text of the installer. Both the main thread
// and the worker write to it. Logging never fails an installation: a log
// that cannot be opened or written simply stays silent.
class InstallLog {
 public:
  static constexpr char kFileName[] = "Korvacinstall.log";

  // A log that writes nowhere until Open.
  InstallLog();
  ~InstallLog();
  InstallLog(const InstallLog&) = delete;
  InstallLog& operator=(const InstallLog&) = delete;

  // Starts a new log at `path`, replacing the one of an earlier run. False
  // when it cannot be created; the log then stays silent.
  bool Open(const std::string& path);
  // The temporary folder followed by kFileName; empty without a temporary
  // folder.
  static std::string DefaultPath();

  // One line, printf-style; written through at once, so that a log survives
  // the process.
  void Write(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  const std::string& path() const { return path_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::mutex mutex_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string path_;
};

}  // namespace korvac
