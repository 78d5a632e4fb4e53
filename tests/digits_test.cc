/*
 * Runs appendDigitNibbles over a table of starting words and digit strings, with nullopt expected
 * where a string holds a non-digit.
 */
#include "digits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace plumbline {
namespace {

TEST(Digits, EachDigitIsItsValuePlusOneInFourBits) {
  struct Case {
    std::uint64_t word;
    std::string digits;
    std::optional<std::uint64_t> want;
  };
  // The added one keeps a leading zero visible: "0" gives 0x1, while "" leaves 0. In ASCII, '/'
  // and ':' are the characters just outside '0' to '9'.
  const Case cases[] = {
      {0, "", 0},
      {0x5, "", 0x5},
      {0, "0", 0x1},
      {0, "09", 0x1A},
      {0x3, "12", 0x323},
      {0, "123456789012345", 0x23456789A123456},
      {0, "1a", std::nullopt},
      {0, "/", std::nullopt},
      {0, ":", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(appendDigitNibbles(c.word, c.digits), c.want) << c.digits;
}

}  // namespace
}  // namespace plumbline
