#include "skin/markup_text.h"

#ifdef _WIN32
#include <windows.h>

#include <array>
#endif

namespace SkinUI {

bool IsLeadByte(unsigned char byte) {
#ifdef _WIN32
  // The code page does not change while the process runs.
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> lead{};
    for (int b = 0; b < 256; ++b) lead[b] = ::IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE;
    return lead;
  }();
  return table[byte];
#else
  return byte >= 0x81 && byte <= 0xFE;
#endif
}

}  // namespace SkinUI
