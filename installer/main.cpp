// Korvacinstall: installs the client interactively or, with "silence" on the
// command line, without any window.
#include <windows.h>
#include <objbase.h>

#include "installer/install_settings.h"
#include "installer/silent_install.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Seam: the skin toolkit takes the module instance here (SetInstance) once
  // it exists.
  if (FAILED(CoInitialize(nullptr))) return 0;
  const korvac::InstallSettings settings = korvac::ReadInstallSettings(GetCommandLineA());
  if (settings.silent) {
    korvac::RunSilentInstall(settings);
  } else {
    // Seam: the interactive wizard (CInstallFrameWnd, titled "Korvaria安装程序")
    // is created, centred and run here once the skin toolkit exists. Until
    // then an interactive start changes nothing on the machine.
  }
  CoUninitialize();
  return 0;
}
