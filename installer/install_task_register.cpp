// Stage 3 of the worker and the two steps that follow the installation on
// the main thread.
#include <windows.h>
#include <shlwapi.h>

#include "common/unique_handle.h"
#include "installer/install_task.h"
#include "installer/paths.h"
#include "installer/registration.h"
#include "installer/shell_link.h"
#include "installer/version_info.h"

namespace korvac {
namespace {

constexpr char kMenuFolderName[] = "Korvaria";
constexpr char kClientArguments[] = "ignore-update";

}  // namespace

bool CInstallTask::RegisterInstall() {
  Log("stage 3: registering");
  const std::string client = ClientPath();
  const std::string uninstaller = UninstallerPath();
  const std::string version = GetProductVersionString(client);
  // Every step is attempted; the report at the end says whether all held.
  bool registered = true;

  const std::string menu_folder = programs_folder_ + "\\" + kMenuFolderName;
  if (!CreateDirectoryA(menu_folder.c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    Log("start-menu folder %s cannot be created (error %lu)", menu_folder.c_str(),
        GetLastError());
  }
  const struct {
    std::string target, link, arguments;
  } menu_links[] = {
      {client, menu_folder + "\\Korvaria.lnk", "menu"},
      {uninstaller, menu_folder + "\\卸载Korvaria.lnk", ""},
  };
  for (const auto& link : menu_links) {
    const HRESULT saved = SaveShortcut(link.target, link.link, install_folder_, link.arguments);
    if (FAILED(saved)) {
      Log("error: shortcut %s cannot be saved (0x%08lX)", link.link.c_str(),
          static_cast<unsigned long>(saved));
      registered = false;
    }
  }

  switch (WriteBrowserEmulation()) {
    case BrowserEmulationResult::kWritten:
      Log("browser emulation set");
      break;
    case BrowserEmulationResult::kNotApplicable:
      Log("no browser emulation: Internet Explorer or its emulation key is missing");
      break;
    case BrowserEmulationResult::kFailed:
      Log("error: the browser emulation value cannot be written");
      registered = false;
      break;
  }

  // Quoted, so that a path with blanks cannot be read as a shorter program
  // (D:\Program.exe for D:\Program Files\...) when Windows starts it.
  const std::string uninstall_command = "\"" + uninstaller + "\"";
  if (!WriteUninstallEntry(uninstall_command.c_str(), client.c_str(), install_folder_.c_str(),
                           version.c_str())) {
    Log("error: the uninstall entry cannot be written completely");
    registered = false;
  } else {
    Log("uninstall entry written, version %s", version.c_str());
  }

  // Update marker: an existing one keeps what the updater wrote.
  const std::string marker = install_folder_ + kUpdateMarker;
  const std::string update_folder = ParentFolderOf(marker) + "\\";
  if (!FolderExists(update_folder)) MakeDirectories(update_folder);
  if (!PathFileExistsA(marker.c_str())) {
    UniqueFileHandle file(CreateFileA(marker.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      Log("error: the update marker %s cannot be created (error %lu)", marker.c_str(),
          GetLastError());
      registered = false;
    }
  }

  if (!registered) {
    Fail(InstallFailure::kRegistration, "the registration is incomplete");
  } else if (failure() != InstallFailure::kNone) {
    // Registered, but an earlier stage failed: the window must not show a
    // finished installation.
    PostError();
  } else {
    PostProgress(100);
  }
  return registered;
}

bool CInstallTask::CreateDesktopShortcut() {
  const std::string link = desktop_folder_ + "\\Korvaria.lnk";
  const HRESULT saved = SaveShortcut(ClientPath(), link, install_folder_, "desktop");
  if (FAILED(saved)) {
    Log("error: desktop shortcut %s cannot be saved (0x%08lX)", link.c_str(),
        static_cast<unsigned long>(saved));
    return false;
  }
  Log("desktop shortcut %s saved", link.c_str());
  return true;
}

bool CInstallTask::LaunchClient() {
  const std::string client = ClientPath();
  // The command line is the switch alone, without the program path: the
  // client looks only for the word.
  char command_line[MAX_PATH] = {};
  lstrcpynA(command_line, kClientArguments, MAX_PATH);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(client.c_str(), command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    Log("error: %s cannot be started (error %lu)", client.c_str(), GetLastError());
    return false;
  }
  UniqueHandle process(started.hProcess);
  UniqueHandle thread(started.hThread);
  Log("client %s started with \"%s\"", client.c_str(), kClientArguments);
  return true;
}

}  // namespace korvac
