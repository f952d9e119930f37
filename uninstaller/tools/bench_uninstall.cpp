// The uninstallation benchmark's helper (tools/bench-uninstall.sh), under
// Wine. In one process it times both removals of two identical trees, in
// the order given, each as a program of its own started and waited for:
//   bench_uninstall.exe ours|rd FOLDER [ours|rd FOLDER ...]
// "ours" is this program again with "remove FOLDER", which runs the
// uninstaller's worker on FOLDER the way the wizard does (worker thread,
// progress posted to a window of the main thread and taken from its queue,
// 100 at the end); "rd" is cmd /c rd /s /q FOLDER. Prints "NAME MS" lines.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/gdi_handles.h"
#include "common/unique_handle.h"
#include "uninstaller/uninstall_task.h"

namespace {

int Remove(const char* folder) {
  const korvac::UniqueWindow window(
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  korvac::CUnInstallTask task;
  task.set_install_folder(folder);  // no start-menu or desktop folder: the install folder alone
  int updates = 0;
  if (task.Start(window.get())) {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (message.message != korvac::WM_UNINSTALL_PROGRESS) continue;
      ++updates;
      if (message.wParam >= 100) break;
    }
  }
  return task.folder_outcome() == korvac::FolderOutcome::kRemoved && updates > 1 ? 0 : 1;
}

// Milliseconds from the start of `command` to its end; -1 when it fails.
double Time(std::string command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  const auto begin = std::chrono::steady_clock::now();
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &started)) {
    return -1;
  }
  korvac::UniqueHandle process(started.hProcess);
  korvac::UniqueHandle thread(started.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  const auto end = std::chrono::steady_clock::now();
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  if (code != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "remove") == 0) return Remove(argv[2]);
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string folder = argv[i + 1];
    const bool ours = std::strcmp(argv[i], "ours") == 0;
    const std::string command = ours ? "\"" + std::string(self) + "\" remove \"" + folder + "\""
                                     : "cmd /c rd /s /q \"" + folder + "\"";
    const double ms = Time(command);
    const bool gone = GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
    std::printf("%s %.1f%s\n", argv[i], ms, gone ? "" : " left-over");
  }
  return 0;
}
