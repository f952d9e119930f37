#pragma once

#include <windows.h>

namespace korvac::runtime {

enum class EditCommand { None, Undo, Redo, Cut, Copy, Paste, SelectAll };

// What the standard context menu of text offers, and what of it applies.
struct EditMenuState {
  bool editable = false;   // a field the user may change: undo and redo are offered
  bool selection = false;  // something to cut or copy
  bool can_paste = false;  // an editable field and text on the clipboard
  bool undo = false, redo = false;
  bool chinese = true;     // item texts
};

// Shows the menu at the screen point, owned by the window, and returns the
// chosen command (None when the user dismissed it). Modal: returns once the
// menu has closed.
EditCommand ShowEditMenu(HWND owner, POINT screen, const EditMenuState& state);

}  // namespace korvac::runtime
