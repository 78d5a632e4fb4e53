#include "packed_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumbline {
namespace {

// Whether `id` is REQ- in some letter case and at most kMaxPackedDigits
// digits: the identifiers that are packed.
bool packable(const std::string& id) {
  return id.size() >= 4 && id.size() <= kMaxPackedIdBytes &&
         std::string("Rr").find(id[0]) != std::string::npos &&
         std::string("Ee").find(id[1]) != std::string::npos &&
         std::string("Qq").find(id[2]) != std::string::npos && id[3] == '-' &&
         id.find_first_not_of("0123456789", 4) == std::string::npos;
}

// Identifiers of every length around the packed ones, each letter case, and
// a byte that is no digit at each place where the digits go, among them the
// bytes next to the digits and those whose sums carry; and in place of the
// '-' a carriage return, which differs from it only in the bit of lower case.
std::vector<std::string> identifiers() {
  std::vector<std::string> ids = {"",       "R",     "REQ",      "REQ-",      "req-",   "REQ_1",
                                  "RFQ-1",  "REX-1", "REQ+1",    "REQ-0",     "REQ-00", "REQ-007",
                                  "REQ-7",  "S-1",   "REQ-\xb3", "Req-19",    "rEq-1",  "reQ-2",
                                  "rEQ-99", "REq-5", "REQ\r1",   "REQ\r12345"};
  for (std::size_t digits = 1; digits <= kMaxPackedDigits + 2; ++digits) {
    std::string number;
    for (std::size_t i = 0; i < digits; ++i) number += static_cast<char>('0' + (i * 7 + 3) % 10);
    for (const char* prefix : {"REQ-", "req-", "rEQ-"}) ids.push_back(prefix + number);
    for (std::size_t at = 0; at < digits; ++at) {
      for (const char bad : {'/', ':', '\xba', '\xff', 'a', ' '}) {
        std::string id = "REQ-" + number;
        id[4 + at] = bad;
        ids.push_back(id);
      }
    }
  }
  return ids;
}

// Whether `id` has the shape of a row's identifier, which packRowId takes.
bool rowShaped(const std::string& id) { return packable(id) && id.size() > 4; }

// packId on any identifier, and packRowId on those of a row's shape, each
// read back by unpackId and, where there are at most seven digits, from the
// bits that a narrow report keeps (62 to 31) by unpackTopOfId.
TEST(PackedId, PacksTheCommonShapeAndUnpacksItAsWritten) {
  for (const std::string& id : identifiers()) {
    std::vector<std::uint64_t> words = {packId(id)};
    ASSERT_EQ(words[0] != kNotPacked, packable(id)) << id;
    if (words[0] == kNotPacked) continue;
    if (rowShaped(id)) words.push_back(packRowId(id));
    if (rowShaped(id) && id.size() >= 4 + 4 && id.size() <= 4 + 7) {
      EXPECT_EQ(packTopOfRowId(id), static_cast<std::uint32_t>(packRowId(id) >> 31)) << id;
    }
    for (const std::uint64_t word : words) {
      EXPECT_EQ(word & (kNotPacked | 0xF), 0u) << id;
      char out[kUnpackBytes];
      EXPECT_EQ(std::string(out, unpackId(word, out)), id);
      if (id.size() <= 4 + 7) {
        char top[kUnpackBytes - 8];
        const auto bits = static_cast<std::uint32_t>(word >> 31) | 1;  // bit 0 is ignored
        EXPECT_EQ(std::string(top, unpackTopOfId(bits, top)), id);
      }
    }
  }
}

TEST(PackedId, WordsCompareAsTheIdentifiersBytes) {
  std::vector<std::string> ids;
  for (const std::string& id : identifiers()) {
    if (packable(id)) ids.push_back(id);
  }
  ASSERT_GT(ids.size(), 40u);
  for (const std::string& a : ids) {
    for (const std::string& b : ids) {
      EXPECT_EQ(packId(a) < packId(b), a < b) << a << " " << b;
      if (rowShaped(a) && rowShaped(b)) {
        EXPECT_EQ(packRowId(a) < packRowId(b), a < b) << a << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace plumbline
