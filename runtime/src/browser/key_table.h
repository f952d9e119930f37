#pragma once

#include <windows.h>

namespace korvac::runtime {

// A key the page is told of by its DOM names: its "key" and its "code".
struct KeyName {
  WPARAM vk;
  const char* key;
  const char* code;
};

// The key of a virtual-key code whose meaning is not a character (Enter,
// the arrows, the modifiers); null for a character key, whose character
// comes with WM_CHAR.
const KeyName* FindKey(WPARAM vk);

}  // namespace korvac::runtime
