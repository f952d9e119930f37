// Korvac.exe: hosts the Korvaria web front end in a browser window of our
// runtime, or hands over to the updater beside it.
#include <windows.h>

#include <string>

#include "client/cef_browser_app.h"
#include "client/crash_report.h"
#include "client/single_instance.h"
#include "client/start_failure.h"
#include "client/start_up_paths.h"
#include "client/updater.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"

namespace {

// Processes that the runtime starts from this executable carry its "type"
// switch; only the browser process owns the single-instance mutex.
bool IsRuntimeSubProcess(const std::wstring& raw_command_line) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  if (!command_line) return false;
  command_line->InitFromString(raw_command_line);
  return command_line->HasSwitch("type");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // First of all, so that every later step is covered; it stays installed
  // until this function returns.
  google_breakpad::ExceptionHandler crash_handler(
      korvac::kCrashDumpFolder, nullptr, korvac::UploadCrashReport, nullptr,
      google_breakpad::ExceptionHandler::HANDLER_ALL);

  CefEnableHighDPISupport();
  CefMainArgs main_args(instance);

  wchar_t module_path[MAX_PATH] = {};
  GetModuleFileNameW(instance, module_path, MAX_PATH);
  const korvac::StartUpPaths paths = korvac::StartUpPaths::FromModulePath(module_path);
  const std::wstring raw_command_line = GetCommandLineW();

  // One client at a time: the installer and the uninstaller find it by this
  // mutex. A second start brings the running window forward and leaves. The
  // client that hands over to the updater keeps the mutex until it exits; the
  // updater waits for that before it starts the client again.
  korvac::SingleInstance single_instance;
  if (!IsRuntimeSubProcess(raw_command_line) && single_instance.AcquireOrDetectRunning()) {
    korvac::SingleInstance::ActivateRunningClient();
    return 0;
  }

  if (korvac::UpdaterPresent(paths.updater) &&
      !korvac::CommandLineIgnoresUpdate(raw_command_line) && korvac::StartUpdater(paths.updater)) {
    return 0;
  }

  CefRefPtr<cefBrowserApp> app(new cefBrowserApp);
  const int sub_process_result = CefExecuteProcess(main_args, app, nullptr);
  if (sub_process_result >= 0) return sub_process_result;

  CefSettings settings;
  settings.no_sandbox = 1;
  CefString(&settings.locale) = L"zh-cn";
  CefString(&settings.cache_path) = paths.cache_folder;
  CefString(&settings.log_file) = paths.log_file;
  settings.log_severity = LOGSEVERITY_WARNING;
  settings.single_process = 0;
  settings.multi_threaded_message_loop = 0;

  // The runtime's log lies in its cache folder; a runtime that fails before
  // it makes that folder still has somewhere to say why.
  CreateDirectoryW(paths.cache_folder.c_str(), nullptr);
  if (!CefInitialize(main_args, settings, app, nullptr)) {
    // No window will come whose closing would end the loop: say why and
    // leave. The runtime goes first, so the message box runs none of its
    // tasks (such as the main window's creation).
    const korvac::StartFailure reason = korvac::RuntimeStartFailure();
    korvac::LogStartFailure(reason);
    CefShutdown();
    korvac::ShowStartFailure(reason, paths.log_file);
    return 1;
  }
  CefRunMessageLoop();
  CefShutdown();
  return 0;
}
