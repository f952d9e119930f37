// Korvacinstall: installs the client interactively or, with "silence" on the
// command line, without any window.
#include <windows.h>

#include "common/scoped_com.h"
#include "installer/install_log.h"
#include "installer/install_settings.h"
#include "installer/install_window.h"
#include "installer/silent_install.h"
#include "skin/gdi_handles.h"
#include "skin/skin_host.h"

namespace {

// The window ends the loop with Escape, the system close command or its
// last button. The object is released exactly once: by the window when it
// is destroyed while the loop runs, else here by destroying the window.
void RunInstallWindow(korvac::InstallLog& log) {
  auto* frame = new korvac::CInstallFrameWnd;
  frame->task().set_log(&log);
  HWND window = frame->Create(nullptr, "Korvaria安装程序",
                              WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                  WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              0, 0, 0, 541, 402);
  if (window == nullptr) {
    delete frame;
    return;
  }
  frame->CenterWindow();
  ShowWindow(window, SW_SHOW);
  SkinUI::CSkinHostUI::MessageLoop();
  if (!IsWindow(window)) return;
  // Closed while copying: the process ends without waiting for the worker,
  // which the window's task would otherwise wait for.
  const HANDLE worker = frame->task().thread();
  if (worker != nullptr && WaitForSingleObject(worker, 0) == WAIT_TIMEOUT) {
    log.Write("window closed while copying: the installation stays incomplete");
    ExitProcess(0);
  }
  const SkinUI::UniqueWindow leftover(window);  // destroying it releases the window object
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  SkinUI::CSkinHostUI::SetInstance(instance);
  const korvac::ScopedCom com;
  if (!com.ok()) return 0;
  const korvac::InstallSettings settings = korvac::ReadInstallSettings(GetCommandLineA());
  // Each run replaces the log of the one before; without a log the
  // installation goes on all the same.
  korvac::InstallLog log;
  log.Open(korvac::InstallLog::DefaultPath());
  korvac::LogInstallSettings(log, settings);
  if (settings.silent) {
    korvac::RunSilentInstall(settings, log);
  } else {
    RunInstallWindow(log);
  }
  return 0;
}
