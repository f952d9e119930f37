#pragma once

#include <windows.h>

namespace SkinUI {

class CSkinHostUI;

// The frame of a captionless skinned window, shared by the installer's and
// the uninstaller's wizards: no system frame is drawn or reserved, the
// window is cut to the skin's rounded corners, a maximised window fills the
// monitor's work area, and the skin's caption area drags the window except
// where a button, option or text control lies.
//
// Returns true when the message is answered here (`result` holds the
// answer). WM_SIZE and WM_GETMINMAXINFO are only adjusted and return false,
// so the skin host and the default procedure still see them.
bool HandleFrameMessage(CSkinHostUI& host, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam, LRESULT& result);

}  // namespace SkinUI
