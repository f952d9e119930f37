// Korvacuninstall: copies itself to the temporary folder and runs from
// there, so that it can delete the folder it was started from.
#include <windows.h>
#include <objbase.h>

#include <string>

#include "uninstaller/relocation.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (korvac::RelocateToTemp(instance)) return 0;
  // Seam: the skin toolkit takes the module instance here (SetInstance) once
  // it exists.
  if (FAILED(CoInitialize(nullptr))) return 0;
  const std::string install_folder = korvac::ReadInstallFolder();
  // Seam: the wizard (CUnInstallFrameWnd, titled "Korvaria卸载程序") is
  // created, centred and run here with `install_folder` once the skin
  // toolkit exists. Until then nothing is removed without the user's word.
  static_cast<void>(install_folder);
  CoUninitialize();
  return 0;
}
