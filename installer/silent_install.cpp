/*
 * Runs the installation without a window: it waits for the calling process to end, if one is
 * named, then prepares the task, points it at the silent install folder, logs the disk figures and
 * runs the worker thread to its end. Afterwards it creates the desktop shortcut and starts the
 * client, unless the task failed because of a link in the install path.
 */
#include "installer/silent_install.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "installer/client_control.h"
#include "installer/disk_space.h"
#include "installer/install_log.h"
#include "installer/install_task.h"

namespace korvac {
namespace {

// Poll interval, used only when the caller's handle lacks the right to be waited on.
constexpr DWORD kPollMs = 100;

HANDLE OpenCaller(DWORD process_id) {
  // SYNCHRONIZE lets us wait for the end itself; without it only the exit
  // code can be watched, and a caller that ends with code 259 would look
  // alive for ever.
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, process_id);
  if (process == nullptr) process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process_id);
  return process;
}

void WaitForCaller(DWORD process_id) {
  UniqueHandle process(OpenCaller(process_id));
  if (!process) {
    // When neither open works, debug privilege is enabled and the opens are tried once more; with
    // still no handle there is no wait at all.
    EnableDebugPrivilege();
    process.reset(OpenCaller(process_id));
  }
  if (!process) return;
  // A zero-timeout wait probes the handle: WAIT_FAILED means it was opened without SYNCHRONIZE, so
  // the exit code is polled instead.
  if (WaitForSingleObject(process.get(), 0) != WAIT_FAILED) {
    WaitForSingleObject(process.get(), INFINITE);
    return;
  }
  DWORD exit_code = 0;
  while (GetExitCodeProcess(process.get(), &exit_code) && exit_code == STILL_ACTIVE) {
    Sleep(kPollMs);
  }
}

}  // namespace

int RunSilentInstall(const InstallSettings& settings, InstallLog& log) {
  CInstallTask task;
  task.set_log(&log);
  if (settings.calling_process_id != 0) {
    log.Write("waiting for process %lu to end", settings.calling_process_id);
    WaitForCaller(settings.calling_process_id);
  }
  task.Prepare();
  task.set_install_folder(settings.silent_install_folder);
  const DiskSpace space = MeasureDiskSpace(settings.silent_install_folder);
  log.Write("payload %llu bytes unpacked, %llu bytes free for this user on the drive",
            static_cast<unsigned long long>(space.required.value_or(0)),
            static_cast<unsigned long long>(space.available.value_or(0)));
  // Only a warning, and only when both figures are known; the installation goes on regardless.
  if (space.required && space.available && !space.Enough()) {
    log.Write("warning: the drive may not have room for the installation");
  }
  // No notification window: nothing is posted, the thread's end is the news.
  if (task.Start(nullptr)) {
    WaitForSingleObject(task.thread(), INFINITE);
  } else {
    log.Write("error: the worker thread cannot be started (error %lu)", GetLastError());
  }
  // Any other outcome, including a worker thread that never started, still gets the shortcut and
  // the client start.
  if (task.failure() == InstallFailure::kLinkInInstallPath) {
    log.Write("no desktop shortcut and no client start: the install folder is not ours");
  } else {
    task.CreateDesktopShortcut();
    task.LaunchClient();
  }
  log.Write("silent installation ended");
  return 1;
}

}  // namespace korvac
