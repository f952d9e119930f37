// Stage 3 of the worker and the two steps that follow the installation on
// the main thread.
#include <windows.h>
#include <shlwapi.h>

#include <cstring>

#include "common/unique_handle.h"
#include "installer/install_task.h"
#include "installer/paths.h"
#include "installer/registration.h"
#include "installer/shell_link.h"
#include "installer/version_info.h"

namespace korvac {

void CInstallTask::RegisterInstall() {
  const std::string client = ClientPath();
  const std::string uninstaller = UninstallerPath();
  const std::string version = GetProductVersionString(client);

  const std::string menu_folder = programs_folder_ + "\\Korvaria";
  CreateDirectoryA(menu_folder.c_str(), nullptr);
  CreateShortcut(client, menu_folder + "\\Korvaria.lnk", install_folder_, "menu");
  CreateShortcut(uninstaller, menu_folder + "\\卸载Korvaria.lnk", install_folder_, "");

  WriteBrowserEmulation();
  WriteUninstallEntry(uninstaller.c_str(), client.c_str(), install_folder_.c_str(),
                      version.c_str());
  PostProgress(100);

  const std::string update_folder = install_folder_ + "update\\";
  if (!FolderExists(update_folder)) MakeDirectories(update_folder);
  const std::string marker = update_folder + "upgrade.ini";
  if (!PathFileExistsA(marker.c_str())) {
    // Created empty; an existing marker keeps what the updater wrote.
    UniqueFileHandle file(CreateFileA(marker.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
}

void CInstallTask::CreateDesktopShortcut() {
  CreateShortcut(ClientPath(), desktop_folder_ + "\\Korvaria.lnk", install_folder_, "desktop");
}

void CInstallTask::LaunchClient() {
  const std::string client = ClientPath();
  // The command line is the switch alone, without the program path: the
  // client looks only for the word.
  char command_line[MAX_PATH] = "ignore-update";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (CreateProcessA(client.c_str(), command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &started)) {
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
  }
}

}  // namespace korvac
