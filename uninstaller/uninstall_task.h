#pragma once

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace korvac {

// Posted (never sent) to the task's notification window with the progress in
// percent as wParam and lParam 0. The last one is always 100.
constexpr UINT WM_UNINSTALL_PROGRESS = 5436;

// What became of the install folder, known once progress 100 has arrived.
enum class FolderOutcome {
  kNothingThere,  // no install folder was set, or it does not exist
  kRemoved,       // gone, or only the dot-named entries that are kept on purpose stayed
  kIncomplete,    // something could not be deleted (a file held open, say)
  kRefused,       // not one of our installations, or a folder of the system or
                  // the user: left untouched
};

// One uninstallation. The main thread sets the folders and starts the
// worker; the worker removes what the installation and the client left and
// reports through WM_UNINSTALL_PROGRESS. The outcome fields are written by
// the worker before its final progress message and read by the main thread
// only after it.
class CUnInstallTask {
 public:
  CUnInstallTask();
  // Waits for a worker that still runs: it works on this object's fields,
  // and an uninstallation stopped half-way would leave a folder that no
  // uninstall entry points to any more.
  ~CUnInstallTask();
  CUnInstallTask(const CUnInstallTask&) = delete;
  CUnInstallTask& operator=(const CUnInstallTask&) = delete;

  // Creates the run event and reads the programs and desktop folders.
  void Prepare();
  // Starts the worker with `window` as notification window; false when a
  // worker was started before or cannot be started.
  bool Start(HWND window);
  // The worker's body, in order: autostart value, desktop web links,
  // start-menu folder, desktop shortcut, uninstall entry, install folder,
  // progress 100.
  DWORD Run();

  void RemoveWebLinks();
  void RemoveStartMenuFolder();
  // Sum of the file sizes below `folder`; dot-named entries and links are
  // not counted.
  double GetFolderSize(const std::string& folder);
  // Delete what lies below `folder` (links themselves, never what they point
  // to; dot-named entries stay). True when the walk met no failure.
  bool DeleteFolderWithProgress(const std::string& folder);
  bool DeleteFolderContents(const std::string& folder);

  HANDLE thread() const { return thread_.get(); }
  const std::string& install_folder() const { return install_folder_; }
  void set_install_folder(const std::string& folder) { install_folder_ = folder; }
  const std::string& programs_folder() const { return programs_folder_; }
  void set_programs_folder(const std::string& folder) { programs_folder_ = folder; }
  const std::string& desktop_folder() const { return desktop_folder_; }
  void set_desktop_folder(const std::string& folder) { desktop_folder_ = folder; }
  // Normally set by Start; lets Run be called on the caller's thread.
  void set_notification_window(HWND window) { window_ = window; }

  double total_bytes() const { return total_bytes_; }
  double deleted_bytes() const { return deleted_bytes_; }
  FolderOutcome folder_outcome() const { return folder_outcome_; }

 private:
  enum class Walk { kWithProgress, kDrainingMessages };

  static DWORD WINAPI ThreadMain(void* task);
  bool DeleteTree(const std::string& folder, Walk walk);
  void RemoveInstallFolder();
  void CountDeleted(double bytes);
  void PostProgress(int percent);

  UniqueHandle thread_;
  UniqueHandle run_event_;
  HWND window_ = nullptr;
  double total_bytes_ = 0;
  double deleted_bytes_ = 0;
  std::string programs_folder_;
  std::string desktop_folder_;
  std::string install_folder_;
  int posted_percent_ = 0;
  FolderOutcome folder_outcome_ = FolderOutcome::kNothingThere;
};

}  // namespace korvac
