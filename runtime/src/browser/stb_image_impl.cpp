// The image decoder's implementation, for the screencast's JPEG and PNG
// pictures only, from memory only.
//
// Its working memory comes from a small cache of blocks kept by the thread
// that decodes: a picture's buffers are large, and under Wine every large
// block freed goes back to the system and costs a page fault per page when
// it is taken again, which for one picture of 800 by 600 took longer than
// decoding it.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

struct BlockHeader {
  size_t capacity;
  size_t pad;  // keeps the block's data 16-byte aligned
};

constexpr int kCachedBlocks = 8;
thread_local void* g_cache[kCachedBlocks];

BlockHeader* HeaderOf(void* p) { return static_cast<BlockHeader*>(p) - 1; }

void* TakeBlock(size_t size) {
  // The smallest cached block that fits without wasting more than its size.
  int best = -1;
  for (int i = 0; i < kCachedBlocks; ++i) {
    if (!g_cache[i]) continue;
    size_t capacity = HeaderOf(g_cache[i])->capacity;
    if (capacity >= size && capacity <= 2 * size + 4096 &&
        (best < 0 || capacity < HeaderOf(g_cache[best])->capacity))
      best = i;
  }
  if (best >= 0) {
    void* p = g_cache[best];
    g_cache[best] = nullptr;
    return p;
  }
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->capacity = size;
  return header + 1;
}

void GiveBlock(void* p) {
  if (!p) return;
  for (int i = 0; i < kCachedBlocks; ++i) {
    if (!g_cache[i]) {
      g_cache[i] = p;
      return;
    }
  }
  // Full: the smallest cached block makes room, if this one is larger.
  int smallest = 0;
  for (int i = 1; i < kCachedBlocks; ++i)
    if (HeaderOf(g_cache[i])->capacity < HeaderOf(g_cache[smallest])->capacity) smallest = i;
  if (HeaderOf(g_cache[smallest])->capacity < HeaderOf(p)->capacity) std::swap(g_cache[smallest], p);
  std::free(HeaderOf(p));
}

void* ResizeBlock(void* p, size_t size) {
  if (!p) return TakeBlock(size);
  if (HeaderOf(p)->capacity >= size) return p;
  void* bigger = TakeBlock(size);
  if (!bigger) return nullptr;
  std::memcpy(bigger, p, HeaderOf(p)->capacity);
  GiveBlock(p);
  return bigger;
}

}  // namespace

#define STBI_MALLOC(size) TakeBlock(size)
#define STBI_REALLOC(p, size) ResizeBlock(p, size)
#define STBI_FREE(p) GiveBlock(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include "stb_image.h"
