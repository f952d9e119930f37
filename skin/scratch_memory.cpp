/*
 * Keeps a process-wide pool of freed blocks of at least kKeptFrom bytes so later large requests
 * can reuse them instead of calling malloc. Each block carries a Header in front holding its
 * usable size, which Reallocate, Free and TakeKept read. Free adds a block to the pool and drops
 * the oldest once the pool passes kKeptBlocks blocks or kKeptBytes bytes; Allocate takes the
 * smallest fitting one. A mutex guards the pool, and std::free runs only after it is released.
 */
#include "skin/scratch_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace SkinUI {
namespace Scratch {
namespace {

// Before every block: its usable size. 16 bytes keep the block as aligned
// as malloc's.
struct alignas(16) Header {
  // The requested size at malloc time; a reused block keeps its larger capacity.
  size_t capacity;
};

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

struct Pool {
  std::mutex lock;
  std::vector<Header*> kept;  // oldest first
  size_t bytes = 0;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // never destroyed: blocks may be freed late in the process's end
  return *pool;
}

// The smallest kept block that holds `size`, taken out of the pool.
Header* TakeKept(size_t size) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  auto best = pool.kept.end();
  for (auto it = pool.kept.begin(); it != pool.kept.end(); ++it) {
    // Best fit: only a strictly smaller capacity replaces the choice, so among equals the oldest
    // is taken.
    if ((*it)->capacity >= size && (best == pool.kept.end() || (*it)->capacity < (*best)->capacity)) best = it;
  }
  if (best == pool.kept.end()) return nullptr;
  Header* header = *best;
  pool.kept.erase(best);
  pool.bytes -= header->capacity;
  return header;
}

}  // namespace

void* Allocate(size_t size) {
  if (size >= kKeptFrom) {
    if (Header* kept = TakeKept(size)) return kept + 1;
  }
  // Keeps sizeof(Header) + size from wrapping around.
  if (size > static_cast<size_t>(-1) - sizeof(Header)) return nullptr;
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (header == nullptr) return nullptr;
  header->capacity = size;
  return header + 1;
}

void* Reallocate(void* block, size_t size) {
  if (block == nullptr) return Allocate(size);
  // A block that already holds size is returned unchanged, so shrinking never moves it.
  if (HeaderOf(block)->capacity >= size) return block;
  void* grown = Allocate(size);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, HeaderOf(block)->capacity);
  Free(block);
  return grown;
}

void Free(void* block) {
  if (block == nullptr) return;
  Header* header = HeaderOf(block);
  // A block over the whole byte budget would evict everything, itself included, so it is freed at
  // once.
  if (header->capacity < kKeptFrom || header->capacity > kKeptBytes) {
    std::free(header);
    return;
  }
  std::vector<Header*> released;
  {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.kept.push_back(header);
    pool.bytes += header->capacity;
    while (pool.kept.size() > kKeptBlocks || pool.bytes > kKeptBytes) {
      released.push_back(pool.kept.front());
      pool.bytes -= pool.kept.front()->capacity;
      pool.kept.erase(pool.kept.begin());
    }
  }
  for (Header* old : released) std::free(old);
}

void ReleaseKept() {
  std::vector<Header*> released;
  {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    released.swap(pool.kept);
    pool.bytes = 0;
  }
  for (Header* old : released) std::free(old);
}

size_t KeptBlocks() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  return pool.kept.size();
}

size_t KeptBytes() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  return pool.bytes;
}

}  // namespace Scratch
}  // namespace SkinUI
