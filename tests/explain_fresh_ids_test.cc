// The numbers of fresh identifiers: decimal text of any length, compared
// and counted on without overflowing.
#include "fresh_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plumbline::explain::incremented;
using plumbline::explain::keepLarger;

// Exercises the arithmetic on numbers held as decimal text: incremented must add one with carries
// of any length, and keepLarger must overwrite its first argument only when the digits given are
// worth more.
TEST(FreshIds, IncrementsDecimalTextOfAnyLength) {
  for (unsigned long n = 0; n < 2000; ++n) {
    // Empty text stands for zero here, so its successor is 1.
    EXPECT_EQ(incremented(n == 0 ? "" : std::to_string(n)), std::to_string(n + 1));
  }
  EXPECT_EQ(incremented("18446744073709551615"), "18446744073709551616");
  EXPECT_EQ(incremented(std::string(40, '9')), "1" + std::string(40, '0'));
}

// Leading zeros carry no weight: 0010 leaves 10 in place, while 0013 replaces 12 and is kept as
// 13.
TEST(FreshIds, KeepsTheLargerNumberByValueNotByText) {
  struct {
    const char* largest;
    const char* digits;
    const char* kept;
  } const cases[] = {
      {"", "0", ""},
      {"", "007", "7"},
      {"9", "10", "10"},
      {"10", "9", "10"},
      {"10", "0010", "10"},
      {"12", "0013", "13"},
      {"99", "100", "100"},
      {"123456789012345678901234567890", "123456789012345678901234567891",
       "123456789012345678901234567891"},
  };
  for (const auto& c : cases) {
    std::string largest = c.largest;
    keepLarger(largest, c.digits);
    EXPECT_EQ(largest, c.kept) << c.largest << " and " << c.digits;
  }
}

}  // namespace
