#pragma once

// Input as the user makes it, through the system's input queue (SendInput):
// the window under the mouse and the focused window get it as from the
// hardware, with the key state their thread sees. And the screen's pixels
// and the clipboard, read back as a user would see them.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace korvac_test {

// Moves the mouse to a point of the window's client area.
void MoveMouseTo(HWND window, int x, int y);
// A click of the button (VK_LBUTTON or VK_RBUTTON) at a point of the client area.
void ClickWith(int button, HWND window, int x, int y);
// Presses the key with the modifiers held (VK_CONTROL, VK_SHIFT), then lets go.
void PressKey(WORD key, const std::vector<WORD>& held = {});
// Puts the window in front with the keyboard focus.
void BringToFront(HWND window);

// The system clipboard's text, nothing when it holds none; and replacing it.
std::optional<std::wstring> ReadClipboardText();
bool WriteClipboardText(const std::wstring& text);

// The window's pixels on the screen as a BMP file.
void SavePicture(HWND window, const std::wstring& path);

}  // namespace korvac_test
