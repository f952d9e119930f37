#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/unique_handle.h"

namespace korvac {

// Posted (never sent) to the task's notification window: wParam is the
// progress in percent with lParam 0, or 0 with lParam 1 for an error report.
constexpr UINT WM_INSTALL_PROGRESS = 5336;

// One installation: the worker thread unpacks the embedded archive into the
// install folder and registers the client. The main thread sets every field
// before Start and afterwards reads only the install and desktop folders;
// the worker writes only the temporary archive path.
class ZipReader;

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
  // before it succeeded.
  void Run();

  // Stage 1: copies the archive resource to a temporary file.
  bool WriteArchive();
  // Stage 2: unpacks the temporary archive into the install folder.
  bool ExtractArchive();
  // Stage 3: start-menu shortcuts, browser emulation, uninstall entry, then
  // progress 100 and the update marker.
  void RegisterInstall();

  void CreateDesktopShortcut();
  void LaunchClient();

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
  // `module`; by default 126 of the program itself.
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
  WORD archive_id_ = 126;
};

}  // namespace korvac
