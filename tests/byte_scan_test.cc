#include "byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace plumbline {
namespace {

const char* naiveFirst(const char* from, const char* end, char byte) {
  for (; from < end; ++from) {
    if (*from == byte) return from;
  }
  return end;
}

const char* naiveLast(const char* from, const char* end, char byte) {
  for (; end > from; --end) {
    if (end[-1] == byte) return end - 1;
  }
  return nullptr;
}

// Every stretch of up to 80 bytes at every offset of buffers that hold the
// byte sought nowhere, once, or often, at the edges of the sixteen- and
// eight-byte steps too: the vector search, the portable one and a byte at a
// time must agree. Each buffer is exactly as long as it is, so that a read
// past either end shows under the address sanitizer.
TEST(ByteScan, FindsWhatAByteAtATimeFinds) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 80)(random);
    const int often = std::uniform_int_distribution<int>(0, 3)(random);
    std::vector<char> bytes(size);
    for (char& b : bytes) {
      const int r = std::uniform_int_distribution<int>(0, 15)(random);
      b = r < often ? '|' : r == 15 ? static_cast<char>(0x7c ^ 0x80) : static_cast<char>('a' + r);
    }
    for (std::size_t from = 0; from <= size; ++from) {
      for (std::size_t end = from; end <= size; ++end) {
        const char* f = bytes.data() + from;
        const char* e = bytes.data() + end;
        ASSERT_EQ(findFirstByte(f, e, '|'), naiveFirst(f, e, '|')) << trial;
        ASSERT_EQ(byteScan::firstPortable(f, e, '|'), naiveFirst(f, e, '|')) << trial;
        ASSERT_EQ(findLastByte(f, e, '|'), naiveLast(f, e, '|')) << trial;
        ASSERT_EQ(byteScan::lastPortable(f, e, '|'), naiveLast(f, e, '|')) << trial;
        const auto want = static_cast<std::size_t>(std::count(f, e, '|'));
        ASSERT_EQ(countByte(f, e, '|'), want) << trial;
        ASSERT_EQ(byteScan::countPortable(f, e, '|'), want) << trial;
      }
    }
  }
}

// The vector count adds its byte counters up before they can pass 255, which
// takes more than 255 steps of 64 bytes to see.
TEST(ByteScan, CountsEveryMatchOfALongStretch) {
  for (const std::size_t size :
       {std::size_t{64 * 255}, std::size_t{64 * 256 + 7}, std::size_t{1} << 20}) {
    const std::string all(size, '\n');
    EXPECT_EQ(countByte(all.data(), all.data() + size, '\n'), size);
    EXPECT_EQ(byteScan::countPortable(all.data(), all.data() + size, '\n'), size);
    std::string some(size, 'x');
    for (std::size_t i = 0; i < size; i += 3) some[i] = '\n';
    EXPECT_EQ(countByte(some.data(), some.data() + size, '\n'), (size + 2) / 3);
    EXPECT_EQ(byteScan::countPortable(some.data(), some.data() + size, '\n'), (size + 2) / 3);
  }
}

// A byte with its high bit set is sought as itself, not as a sign.
TEST(ByteScan, FindsBytesWithTheHighBitSet) {
  const std::string text = std::string(40, 'a') + "\xff" + std::string(40, '\x7f') + "\xff";
  const char* end = text.data() + text.size();
  EXPECT_EQ(findFirstByte(text.data(), end, '\xff'), text.data() + 40);
  EXPECT_EQ(findLastByte(text.data(), end, '\xff'), end - 1);
  EXPECT_EQ(byteScan::firstPortable(text.data(), end, '\xff'), text.data() + 40);
  EXPECT_EQ(byteScan::lastPortable(text.data(), end, '\xff'), end - 1);
}

// A range whose start lies after its end is the caller's fault: builds that
// check contracts stop on it rather than answer as for an empty range.
TEST(ByteScanDeathTest, AReversedRangeAbortsWhereContractsAreChecked) {
#if defined(PLUMBLINE_CHECKED)
  const char bytes[] = "a|b|c";
  EXPECT_DEATH(findLastByte(bytes + 3, bytes + 1, '|'), "reversed range");
  EXPECT_DEATH(findFirstByte(bytes + 3, bytes + 1, '|'), "reversed range");
  EXPECT_DEATH(countByte(bytes + 3, bytes + 1, '|'), "reversed range");
#else
  GTEST_SKIP() << "contracts are checked only in Debug and sanitizer builds";
#endif
}

}  // namespace
}  // namespace plumbline
