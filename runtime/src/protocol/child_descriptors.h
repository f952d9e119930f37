#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvac::runtime {

// The block of the start-up information (lpReserved2) from which a program's
// C runtime takes the descriptors it inherits: their count, a flag byte each
// (open, a pipe) and their handles, unaligned, each as wide as a pointer of
// *that* program: a 32-bit client starting a 64-bit engine writes 8 bytes a
// handle, sign-extended as Windows extends handles between the two. Gives
// the engine `handles[i]` as descriptor `first + i`, and no 0 to first - 1.
inline std::vector<unsigned char> ChildDescriptorBlock(int first,
                                                       const std::vector<intptr_t>& handles,
                                                       bool wide_child) {
  constexpr unsigned char kOpenPipe = 0x01 | 0x08;
  const int count = first + static_cast<int>(handles.size());
  const size_t slot = wide_child ? 8 : 4;
  std::vector<unsigned char> block(sizeof(int) + count * (1 + slot), 0);
  memcpy(block.data(), &count, sizeof(count));
  unsigned char* flags = block.data() + sizeof(int);
  unsigned char* slots = flags + count;
  for (int i = 0; i < count; ++i) {
    int64_t value = i < first ? -1 : static_cast<int64_t>(handles[i - first]);
    if (i >= first) flags[i] = kOpenPipe;
    if (wide_child) {
      memcpy(slots + i * slot, &value, 8);
    } else {
      int32_t narrow = static_cast<int32_t>(value);
      memcpy(slots + i * slot, &narrow, 4);
    }
  }
  return block;
}

}  // namespace korvac::runtime
