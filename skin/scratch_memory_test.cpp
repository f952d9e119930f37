#include "skin/scratch_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace SkinUI {
namespace {

TEST(Scratch, LargeBlocksAreKeptAndGivenOutAgain) {
  Scratch::ReleaseKept();
  const size_t picture = 541 * 402 * 4;
  void* first = Scratch::Allocate(picture);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xAB, picture);
  Scratch::Free(first);
  EXPECT_EQ(Scratch::KeptBlocks(), 1u);
  EXPECT_EQ(Scratch::KeptBytes(), picture);
  // The same size again, and a smaller one, take the kept block.
  void* again = Scratch::Allocate(picture - 100);
  EXPECT_EQ(again, first);
  EXPECT_EQ(Scratch::KeptBlocks(), 0u);
  // A larger request than any kept block gets a fresh one.
  Scratch::Free(again);
  void* larger = Scratch::Allocate(picture + 1);
  EXPECT_NE(larger, first);
  EXPECT_EQ(Scratch::KeptBlocks(), 1u);
  Scratch::Free(larger);
  // Small blocks go straight back to the heap.
  Scratch::Free(Scratch::Allocate(100));
  EXPECT_EQ(Scratch::KeptBlocks(), 2u);
  Scratch::ReleaseKept();
}

TEST(Scratch, ReallocateKeepsTheContents) {
  auto* block = static_cast<uint8_t*>(Scratch::Reallocate(nullptr, 4096));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4096; ++i) block[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(Scratch::Reallocate(block, 1000), block) << "shrinking keeps the block";
  auto* grown = static_cast<uint8_t*>(Scratch::Reallocate(block, 300000));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(grown[i], static_cast<uint8_t>(i * 7)) << i;
  Scratch::Free(grown);
  Scratch::Free(nullptr);
}

TEST(Scratch, TheKeptBlocksStayWithinTheirLimits) {
  Scratch::ReleaseKept();
  std::vector<void*> blocks;
  for (size_t i = 0; i < Scratch::kKeptBlocks + 3; ++i) blocks.push_back(Scratch::Allocate(Scratch::kKeptFrom + i));
  for (void* block : blocks) Scratch::Free(block);
  EXPECT_EQ(Scratch::KeptBlocks(), Scratch::kKeptBlocks) << "the oldest are released";
  Scratch::ReleaseKept();
  std::vector<void*> big;
  for (int i = 0; i < 3; ++i) big.push_back(Scratch::Allocate(Scratch::kKeptBytes / 2));
  for (void* block : big) Scratch::Free(block);
  EXPECT_LE(Scratch::KeptBytes(), Scratch::kKeptBytes);
  EXPECT_EQ(Scratch::KeptBlocks(), 2u);
  // A block larger than everything the pool may keep is never kept.
  Scratch::ReleaseKept();
  Scratch::Free(Scratch::Allocate(Scratch::kKeptBytes + 1));
  EXPECT_EQ(Scratch::KeptBlocks(), 0u);
  Scratch::ReleaseKept();
}

}  // namespace
}  // namespace SkinUI
