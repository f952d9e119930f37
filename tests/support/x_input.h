#pragma once

// A user's mouse and keyboard on the display Wine draws on. Input a Windows
// program of the prefix makes with SendInput does not reach other windows
// under Wine; the host's xdotool does, as a user's own input.
#include <windows.h>

#include <string>

namespace korvac::test {

// Runs xdotool with the arguments; false when it could not be run or failed.
bool Xdotool(const std::string& arguments);
// Moves the pointer to a point of a window's client area and clicks there
// with the button (1 left, 3 right; 4 and 5 turn the wheel).
bool ClickAt(HWND window, int x, int y, int button = 1);
bool MoveTo(HWND window, int x, int y);
// Keys by their X names ("Down", "Return", "Escape"), one after another.
bool PressKeys(const std::string& keys);
// Text as typed on the keyboard (ASCII).
bool TypeText(const std::string& text);

}  // namespace korvac::test
