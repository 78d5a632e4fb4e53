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

// The searches from the front and the back and the count, both the
// dispatching ones (vectors where there are) and the portable ones, give what
// a byte at a time gives on [from, end).
void expectAsAByteAtATime(const char* f, const char* e, char byte) {
  ASSERT_EQ(findFirstByte(f, e, byte), naiveFirst(f, e, byte));
  ASSERT_EQ(byteScan::firstPortable(f, e, byte), naiveFirst(f, e, byte));
  ASSERT_EQ(findLastByte(f, e, byte), naiveLast(f, e, byte));
  ASSERT_EQ(byteScan::lastPortable(f, e, byte), naiveLast(f, e, byte));
  const auto want = static_cast<std::size_t>(std::count(f, e, byte));
  ASSERT_EQ(countByte(f, e, byte), want);
  ASSERT_EQ(byteScan::countPortable(f, e, byte), want);
}

// Every byte value sought, against every byte value around it at every
// position of three words: a stretch of one value with the byte sought at one
// position or none, and a stretch of the byte sought with one other value at
// one position. A word-at-a-time test for a zero byte that lets a borrow or a
// high bit through marks a byte next to a match, or one from 0x80 up, as one.
TEST(ByteScan, EveryByteValueAtEveryPositionAsAByteAtATime) {
  constexpr std::size_t kSize = 24;
  for (int sought = 0; sought < 256; ++sought) {
    const char byte = static_cast<char>(sought);
    for (int other = 0; other < 256; ++other) {
      if (other == sought) continue;
      for (std::size_t at = 0; at <= kSize; ++at) {
        std::vector<char> once(kSize, static_cast<char>(other));
        std::vector<char> allBut(kSize, byte);
        if (at < kSize) {
          once[at] = byte;
          allBut[at] = static_cast<char>(other);
        }
        expectAsAByteAtATime(once.data(), once.data() + kSize, byte);
        expectAsAByteAtATime(allBut.data(), allBut.data() + kSize, byte);
        if (HasFatalFailure()) {
          FAIL() << "sought " << sought << ", other " << other << ", at " << at;
        }
      }
    }
  }
}

// Every stretch of up to 80 bytes at every offset of buffers of random bytes,
// all 256 values, that hold the byte sought nowhere, once, or often, at the
// edges of the sixteen- and eight-byte steps too. Each buffer is exactly as
// long as it is, so that a read past either end shows under the address
// sanitizer.
TEST(ByteScan, FindsWhatAByteAtATimeFinds) {
  std::mt19937 random(5);
  auto anyByte = [&random] {
    return static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
  };
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 80)(random);
    const int often = std::uniform_int_distribution<int>(0, 3)(random);
    const char sought = anyByte();
    std::vector<char> bytes(size);
    for (char& b : bytes)
      b = std::uniform_int_distribution<int>(0, 15)(random) < often ? sought : anyByte();
    for (std::size_t from = 0; from <= size; ++from) {
      for (std::size_t end = from; end <= size; ++end) {
        expectAsAByteAtATime(bytes.data() + from, bytes.data() + end, sought);
        if (HasFatalFailure()) FAIL() << trial << ": " << from << ", " << end;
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
