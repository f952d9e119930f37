/*
 * Builds the text context menu as a new popup menu on each call, with labels in Chinese or
 * English. It shows the menu modally and maps the chosen item's identifier straight back to an
 * EditCommand. UniqueMenu destroys the menu when it goes out of scope.
 */
#include "page_input/edit_menu.h"

#include "common/unique_handle.h"

namespace korvac::runtime {
namespace {

struct MenuTraits {
  using Type = HMENU;
  static Type Empty() { return nullptr; }
  static void Close(Type m) { ::DestroyMenu(m); }
};
using UniqueMenu = UniqueResource<MenuTraits>;

struct Item {
  EditCommand command;
  const wchar_t* chinese;
  const wchar_t* english;
};

const Item kUndo = {EditCommand::Undo, L"撤销", L"Undo"};
const Item kRedo = {EditCommand::Redo, L"重做", L"Redo"};
const Item kCut = {EditCommand::Cut, L"剪切", L"Cut"};
const Item kCopy = {EditCommand::Copy, L"复制", L"Copy"};
const Item kPaste = {EditCommand::Paste, L"粘贴", L"Paste"};
const Item kSelectAll = {EditCommand::SelectAll, L"全选", L"Select all"};

// Each item's identifier is its EditCommand value, so the value TrackPopupMenuEx returns casts
// straight back.
void Add(HMENU menu, const Item& item, bool enabled, bool chinese) {
  AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED),
              static_cast<UINT_PTR>(item.command), chinese ? item.chinese : item.english);
}

}  // namespace

EditCommand ShowEditMenu(HWND owner, POINT screen, const EditMenuState& state) {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return EditCommand::None;
  const bool zh = state.chinese;
  // Undo, redo and the separator after them appear only for editable fields; Select all is always
  // enabled.
  if (state.editable) {
    Add(menu.get(), kUndo, state.undo, zh);
    Add(menu.get(), kRedo, state.redo, zh);
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
  }
  // Cut needs both an editable field and a selection; Copy needs only a selection.
  Add(menu.get(), kCut, state.editable && state.selection, zh);
  Add(menu.get(), kCopy, state.selection, zh);
  Add(menu.get(), kPaste, state.editable && state.can_paste, zh);
  AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
  Add(menu.get(), kSelectAll, true, zh);
  // Without the owner in front a click elsewhere would not close the menu;
  // the empty message after it ends the menu's loop cleanly.
  SetForegroundWindow(owner);
  const UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN;
  const BOOL chosen = TrackPopupMenuEx(menu.get(), flags, screen.x, screen.y, owner, nullptr);
  PostMessageW(owner, WM_NULL, 0, 0);
  // With TPM_RETURNCMD a dismissed menu returns 0, which is EditCommand::None.
  return static_cast<EditCommand>(chosen);
}

}  // namespace korvac::runtime
