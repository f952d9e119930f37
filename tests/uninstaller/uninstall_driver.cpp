// The uninstaller's start-up and worker without its window: relocates like
// Korvacuninstall.exe, then does what the window does when the user
// confirms (close a running client, prepare, start the worker) and records
// what happened in the file that KORVAC_UNINSTALL_RECORD names:
//   module=PATH          the program that ran the removal
//   installpath=FOLDER   the install folder it was given
//   progress=A,B,...     every WM_UNINSTALL_PROGRESS value in order
//   outcome=N            FolderOutcome of the install folder
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/gdi_handles.h"
#include "common/scoped_com.h"
#include "uninstaller/client_closer.h"
#include "uninstaller/relocation.h"
#include "uninstaller/uninstall_task.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (korvac::RelocateToTemp(instance)) return 0;
  const korvac::ScopedCom com;
  if (!com.ok()) return 0;
  const std::string install_folder = korvac::ReadInstallFolder();
  char record_path[MAX_PATH] = {};
  GetEnvironmentVariableA("KORVAC_UNINSTALL_RECORD", record_path, MAX_PATH);

  const korvac::UniqueWindow window(
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  korvac::uninstall::CloseRunningClient();
  std::string progress;
  korvac::FolderOutcome outcome;
  {
    korvac::CUnInstallTask task;
    task.Prepare();
    task.set_install_folder(install_folder);
    if (task.Start(window.get())) {
      MSG message;
      while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message != korvac::WM_UNINSTALL_PROGRESS) continue;
        if (!progress.empty()) progress += ',';
        progress += std::to_string(message.wParam);
        if (message.wParam >= 100) break;
      }
    }
    outcome = task.folder_outcome();
  }
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  const std::string part = std::string(record_path) + ".part";
  if (std::FILE* file = std::fopen(part.c_str(), "wb")) {
    std::fprintf(file, "module=%s\ninstallpath=%s\nprogress=%s\noutcome=%d\n", module,
                 install_folder.c_str(), progress.c_str(), static_cast<int>(outcome));
    std::fclose(file);
    MoveFileExA(part.c_str(), record_path, MOVEFILE_REPLACE_EXISTING);
  }
  return 0;
}
