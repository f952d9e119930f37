#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korvac::runtime {

// The system clipboard's text (CF_UNICODETEXT). Both wait briefly when
// another program holds the clipboard open, and fail rather than block.

// Replaces the clipboard's content with the text, owned by the window.
bool PutClipboardText(HWND owner, const std::wstring& text);
// The clipboard's text, up to its first NUL; nothing when it holds none.
std::optional<std::wstring> ClipboardText(HWND owner);
// Whether the clipboard holds text, without opening it.
bool ClipboardHasText();

}  // namespace korvac::runtime
