// Korvacuninstall: copies itself to the temporary folder and runs from
// there, so that it can delete the folder it was started from; then shows
// the wizard.
#include <windows.h>
#include <objbase.h>

#include "common/scoped_com.h"
#include "skin/gdi_handles.h"
#include "skin/skin_host.h"
#include "uninstaller/relocation.h"
#include "uninstaller/uninstall_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (korvac::RelocateToTemp(instance)) return 0;
  SkinUI::CSkinHostUI::SetInstance(instance);
  const korvac::ScopedCom com;
  if (!com.ok()) return 0;
  const std::string install_folder = korvac::ReadInstallFolder();

  // The window deletes itself when it is destroyed; only its handle is kept.
  auto* frame = new korvac::CUnInstallFrameWnd;
  HWND window = frame->Create(nullptr, "Korvaria卸载程序",
                              WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS |
                                  WS_CLIPCHILDREN,
                              0, 0, 0, 800, 572);
  if (window == nullptr) {
    delete frame;
  } else {
    frame->CenterWindow();
    frame->task().set_install_folder(install_folder);
    ShowWindow(window, SW_SHOW);
    SkinUI::CSkinHostUI::MessageLoop();
    // A window the loop left standing is destroyed here, which releases its object.
    const SkinUI::UniqueWindow leftover(IsWindow(window) ? window : nullptr);
  }
  return 0;
}
