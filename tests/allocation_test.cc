#include "allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace plumbline {
namespace {

TEST(LargeArray, EverySizeIsWritableAndHugeOnesAreAlignedToHugePages) {
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, kHugePage - 1, kHugePage,
                                  kHugePage + 1, 3 * kHugePage}) {
    char* p = static_cast<char*>(allocateLargeArray(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 'x', bytes);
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

}  // namespace
}  // namespace plumbline
