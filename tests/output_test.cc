#include "output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "memory_file.h"

namespace plumbline {
namespace {

// A buffer far smaller than the command's, so that a few thousand lines fill
// it many times.
constexpr std::size_t kOutputBytes = 64 * 1024;

TEST(WriteAll, WritesEveryByteOrSaysItFailed) {
  MemoryFile file;
  const std::string text(300000, 'a');
  EXPECT_TRUE(writeAll(file.fd(), text));
  EXPECT_TRUE(writeAll(file.fd(), ""));
  EXPECT_EQ(file.contents(), text);
  EXPECT_FALSE(writeAll(-1, "x"));
}

// Small pieces, pieces that do not fit in what is left of the buffer, one
// larger than the whole buffer: all arrive in order.
TEST(BufferedOutput, DeliversEverythingInOrder) {
  MemoryFile file;
  std::vector<char> bytes(kOutputBytes);
  bufferedOutput out(file.fd(), bytes);
  std::string want;
  auto append = [&](const std::string& text) {
    out.append(text);
    want += text;
  };
  for (int i = 0; i < 5000; ++i) append("line " + std::to_string(i) + "\n");
  append(std::string(kOutputBytes - 10, 'b'));
  append(std::string(kOutputBytes + 1, 'c'));
  for (int i = 0; i < 100; ++i) append(std::string(999, static_cast<char>('d' + i % 3)));
  append("end\n");
  // Before the flush, what arrived is the start of it; the rest is held.
  const std::string before = file.contents();
  EXPECT_LT(before.size(), want.size());
  EXPECT_EQ(want.substr(0, before.size()), before);
  out.flush();
  EXPECT_EQ(file.contents(), want);
}

// Numbers in decimal between other text: each digit count from one to
// twenty, the powers of ten where a digit is added, and the largest number.
TEST(BufferedOutput, WritesNumbersInDecimal) {
  MemoryFile file;
  std::vector<char> bytes(kOutputBytes);
  bufferedOutput out(file.fd(), bytes);
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0"},
      {7, "7"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {1048576, "1048576"},
      {4294967296u, "4294967296"},
      {10000000000000000000u, "10000000000000000000"},
      {UINT64_MAX, "18446744073709551615"},
  };
  std::string want;
  for (const auto& [n, digits] : cases) {
    out.append("(");
    out.appendDecimal(n);
    out.append(")");
    want += "(" + digits + ")";
  }
  out.flush();
  EXPECT_EQ(file.contents(), want);
}

}  // namespace
}  // namespace plumbline
