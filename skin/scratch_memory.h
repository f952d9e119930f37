#pragma once

#include <cstddef>

// Memory for decoding pictures (stb_image's blocks and the bytes of picture
// files). A decode takes a few blocks of up to a few megabytes and gives
// them back at once, and every fresh page costs the system a fault (several
// microseconds in a virtual machine, thousands of them per picture): large
// blocks are therefore kept for the next decode, which in the installer
// comes every ten seconds, when its banner's cycle reloads the pictures.
// Safe to use from any thread.
namespace SkinUI {
namespace Scratch {

// Blocks of at least this size are kept when freed...
constexpr size_t kKeptFrom = 64 * 1024;
// ...at most this many of them, holding at most this much together.
constexpr size_t kKeptBlocks = 6;
constexpr size_t kKeptBytes = 16 * 1024 * 1024;

void* Allocate(size_t size);
// As realloc: the block's contents are kept up to the smaller size; null
// (and `block` untouched) when no memory is left.
void* Reallocate(void* block, size_t size);
void Free(void* block);

// Gives every kept block back to the system.
void ReleaseKept();

// The blocks kept now and their bytes.
size_t KeptBlocks();
size_t KeptBytes();

}  // namespace Scratch
}  // namespace SkinUI
