/*
 * Holds a fixed table of the keys the page handles at key-down and finds one by virtual-key code;
 * the modifiers always report their left-side DOM code, whichever side was pressed.
 */
#include "browser/key_table.h"

namespace korvac::runtime {
namespace {

// Keys whose meaning is not a character: the page acts on them at key-down.
constexpr KeyName kKeys[] = {
    {VK_RETURN, "Enter", "Enter"},
    {VK_TAB, "Tab", "Tab"},
    {VK_BACK, "Backspace", "Backspace"},
    {VK_DELETE, "Delete", "Delete"},
    {VK_ESCAPE, "Escape", "Escape"},
    {VK_LEFT, "ArrowLeft", "ArrowLeft"},
    {VK_RIGHT, "ArrowRight", "ArrowRight"},
    {VK_UP, "ArrowUp", "ArrowUp"},
    {VK_DOWN, "ArrowDown", "ArrowDown"},
    {VK_HOME, "Home", "Home"},
    {VK_END, "End", "End"},
    {VK_PRIOR, "PageUp", "PageUp"},
    {VK_NEXT, "PageDown", "PageDown"},
    {VK_SHIFT, "Shift", "ShiftLeft"},
    {VK_CONTROL, "Control", "ControlLeft"},
    {VK_MENU, "Alt", "AltLeft"},
    {VK_SPACE, " ", "Space"},
    {VK_F5, "F5", "F5"},
    {VK_F10, "F10", "F10"},
    {VK_INSERT, "Insert", "Insert"},
    {VK_APPS, "ContextMenu", "ContextMenu"},
};

}  // namespace

// A linear scan of the 21 entries; letters, digits and punctuation are not listed and yield null.
const KeyName* FindKey(WPARAM vk) {
  for (const KeyName& k : kKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

}  // namespace korvac::runtime
