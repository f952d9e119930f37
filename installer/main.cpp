// Korvacinstall: installs the client interactively or, with "silence" on the
// command line, without any window.
#include <windows.h>

#include "common/scoped_com.h"
#include "installer/install_log.h"
#include "installer/install_settings.h"
#include "installer/silent_install.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Seam: the skin toolkit takes the module instance here (SetInstance) once
  // it exists.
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
    // Seam: the interactive wizard (CInstallFrameWnd, titled "Korvaria安装程序")
    // is created, centred and run here once the skin toolkit exists. Until
    // then an interactive start changes nothing on the machine.
    log.Write("interactive mode: no window yet, nothing is installed");
  }
  return 0;
}
