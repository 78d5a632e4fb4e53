/*
 * Exercises the array memory helpers at sizes below, at and above one huge page. Raw blocks are
 * filled to their last byte and given back with the size they were requested with. The two
 * containers are grown through several huge pages and read back, so that elements lost in a
 * regrowth show at their index.
 */
#include "allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace plumbline {
namespace {

TEST(LargeArray, EverySizeIsWritableAndHugeOnesAreAlignedToHugePages) {
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, kHugePage - 1, kHugePage,
                                  kHugePage + 1, 3 * kHugePage}) {
    char* p = static_cast<char*>(allocateLargeArray(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 'x', bytes);
    // Alignment is demanded from exactly kHugePage up; kHugePage - 1 bytes need only be writable.
    if (bytes >= kHugePage) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kHugePage, 0u) << bytes;
    }
    freeLargeArray(p, bytes);
  }
}

TEST(LargeArray, AContainerKeepsItsElementsWhileItGrowsPastAHugePage) {
  std::vector<std::uint32_t, largeArrayAllocator<std::uint32_t>> words;
  for (std::uint32_t i = 0; i < 3 * kHugePage / sizeof(std::uint32_t); ++i) words.push_back(i);
  for (std::uint32_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i], i);
}

// Sizes are in bytes. An empty array starts at 64; 64 KiB still doubles to 128 KiB, but 128 KiB
// goes straight to one huge page, and kHugePage - 4 is rounded up to it rather than doubled.
TEST(GrowingArray, GrowsByDoublingUntilItsPagesWouldComeOneByOneAndThenByHugePages) {
  struct Case {
    std::size_t bytes, grown;
  };
  const Case cases[] = {
      {0, 64},
      {32, 64},
      {64, 128},
      {(std::size_t{64} << 10), (std::size_t{128} << 10)},
      {(std::size_t{128} << 10), kHugePage},
      {kHugePage - 4, kHugePage},
      {kHugePage, 2 * kHugePage},
      {2 * kHugePage, 4 * kHugePage},
  };
  for (const Case& c : cases) EXPECT_EQ(grownArrayBytes(c.bytes), c.grown) << c.bytes;
}

TEST(GrowingArray, KeepsItsElementsPastAHugePageAndMovesThemWhole) {
  growingArray<std::uint32_t> words;
  EXPECT_EQ(words.size(), 0u);
  const std::size_t n = 3 * kHugePage / sizeof(std::uint32_t) + 5;
  bool tookAHugePage = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Values start at 1, so an element left as zeroed memory shows even at index 0.
    words.push_back(i * 7 + 1);
    // Capacity counts elements and passes through one huge page only for part of the loop, so the
    // flag remembers it.
    tookAHugePage = tookAHugePage || words.capacity() == kHugePage / sizeof(std::uint32_t);
    ASSERT_GE(words.capacity(), words.size());
  }
  EXPECT_TRUE(tookAHugePage);
  ASSERT_EQ(words.size(), n);
  for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(words[i], i * 7 + 1) << i;

  growingArray<std::uint32_t> moved(std::move(words));
  EXPECT_EQ(words.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from array is empty
  EXPECT_EQ(words.capacity(), 0u);
  ASSERT_EQ(moved.size(), n);
  EXPECT_EQ(moved[n - 1], static_cast<std::uint32_t>((n - 1) * 7 + 1));
  words = std::move(moved);
  ASSERT_EQ(words.size(), n);
  EXPECT_EQ(moved.size(), 0u);  // NOLINT(bugprone-use-after-move)
  // Assigning an empty array over a full one drops the elements, and the array must still grow
  // afterwards.
  words = growingArray<std::uint32_t>();
  EXPECT_EQ(words.size(), 0u);
  words.push_back(9);
  EXPECT_EQ(words[0], 9u);
}

}  // namespace
}  // namespace plumbline
