#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "common/unique_handle.h"
#include "installer/archive_resource.h"

namespace korvac {

// Posted (never sent) to the task's notification window: wParam is the
// progress in percent with lParam 0, or 0 with lParam 1 for an error report.
constexpr UINT WM_INSTALL_PROGRESS = 5336;

// Why an installation did not complete; the first failure is kept.
enum class InstallFailure {
  kNone,
  kArchiveMissing,      // the archive resource cannot be loaded
  kTemporaryArchive,    // the temporary copy cannot be made or written
  kArchiveUnreadable,   // the temporary copy cannot be read as an archive
  kInstallFolder,       // the install folder cannot be created
  kLinkInInstallPath,   // a junction or symbolic link in or below the install folder
  kEntryRefused,        // an entry name that would leave the install folder
  kEntryFailed,         // corrupt entry data, or the archive ended too early
  kRegistration,        // a shortcut, registry value or the update marker
};

// The updater's marker, made empty in the install folder by the registration.
constexpr char kUpdateMarker[] = "update\\upgrade.ini";

// What the window tells the user about a failure (code page 936).
const char* InstallFailureText(InstallFailure failure);

// The event a task makes when it is prepared (manual reset, not signalled,
// named after the tick count). Nothing opens or waits on it.
UniqueHandle CreateTaskRunEvent();

class InstallLog;
class ZipReader;

// One installation: the worker thread unpacks the embedded archive into the
// install folder and registers the client. The main thread sets every field
// before Start and afterwards reads only the install and desktop folders and
// the outcome; the worker writes only the temporary archive path and the
// outcome.

class CInstallTask {
 public:
  // Bytes unpacked per read, and so between two progress reports.
  static constexpr uint32_t kExtractChunk = 1024 * 1024;

  CInstallTask();
  // Waits for a worker that still runs: it works on this object's fields.
  ~CInstallTask();
  CInstallTask(const CInstallTask&) = delete;
  CInstallTask& operator=(const CInstallTask&) = delete;

  // Creates the run event and reads the programs, desktop and temporary
  // folders.
  void Prepare();
  // False when a worker was started before or cannot be started.
  bool Start(HWND window);
  // The worker thread's body: the three stages, each only after the one
  // before it succeeded, then the temporary archive is removed whatever the
  // outcome.
  void Run();

  // Stage 1: copies the archive resource to a temporary file.
  bool WriteArchive();
  // Stage 2: unpacks the temporary archive into the install folder.
  bool ExtractArchive();
  // Stage 3: start-menu shortcuts, browser emulation, uninstall entry and
  // the update marker, then progress 100, or an error report when any of
  // them, or an earlier stage, failed. True when all of them were written.
  bool RegisterInstall();

  // Both true on success; failures are logged.
  bool CreateDesktopShortcut();
  bool LaunchClient();

  // The first failure of the stages so far; kNone while all went well. Read
  // it on the main thread after an error report or the worker's end.
  InstallFailure failure() const { return failure_.load(); }
  // Where the stages write what they do; none by default.
  void set_log(InstallLog* log) { log_ = log; }

  HANDLE thread() const { return thread_.get(); }
  const std::string& install_folder() const { return install_folder_; }
  void set_install_folder(const std::string& folder) { install_folder_ = folder; }
  const std::string& programs_folder() const { return programs_folder_; }
  void set_programs_folder(const std::string& folder) { programs_folder_ = folder; }
  const std::string& desktop_folder() const { return desktop_folder_; }
  void set_desktop_folder(const std::string& folder) { desktop_folder_ = folder; }
  const std::string& temporary_folder() const { return temporary_folder_; }
  void set_temporary_folder(const std::string& folder) { temporary_folder_ = folder; }
  const std::string& temporary_archive_path() const { return temporary_archive_path_; }
  void set_temporary_archive_path(const std::string& path) { temporary_archive_path_ = path; }
  // Normally set by Start; lets a stage run on its own.
  void set_notification_window(HWND window) { window_ = window; }
  // Where WriteArchive finds the archive: resource "ZIPRES" `id` of
  // `module`; by default kArchiveResourceId of the program itself.
  void SetArchiveResource(HMODULE module, WORD id) {
    archive_module_ = module;
    archive_id_ = id;
  }

 private:
  static DWORD WINAPI ThreadMain(void* task);
  // One file entry into `target`; false when its data is bad.
  bool UnpackEntry(ZipReader& archive, const std::string& target, char* chunk, uint64_t* unpacked,
                   uint64_t total);
  void PostProgress(int percent) const;
  void PostError() const;
  // Keeps the first failure, logs it with `detail` and posts an error report.
  void Fail(InstallFailure failure, const std::string& detail);
  void Log(const char* format, ...) const
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  // A link in the install folder's path, or below it in an entry's target;
  // logged and failed when found.
  bool RefuseLink(const std::string& path, size_t checked);
  void RemoveTemporaryArchive();
  std::string ClientPath() const;
  std::string UninstallerPath() const;

  UniqueHandle thread_;
  UniqueHandle run_event_;
  HWND window_ = nullptr;
  std::string install_folder_;
  std::string programs_folder_;
  std::string desktop_folder_;
  std::string temporary_folder_;
  std::string temporary_archive_path_;
  HMODULE archive_module_ = nullptr;
  WORD archive_id_ = kArchiveResourceId;
  InstallLog* log_ = nullptr;
  std::atomic<InstallFailure> failure_{InstallFailure::kNone};
};

}  // namespace korvac
