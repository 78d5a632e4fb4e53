#include "byte_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace plumbline {
namespace {

// Nibble words with every nibble value at every place, and random ones: the
// spread bytes as stored, and the nibbles gathered back from them, are those
// of a nibble at a time, on the vector path and the portable one alike.
TEST(ByteWords, NibblesSpreadAndGatherAsOneAtATime) {
  std::vector<std::uint32_t> words = {0, 0xFFFFFFFF, 0x12345678, 0xA0000000, 0x0000000A};
  for (int at = 0; at < 8; ++at) {
    for (std::uint32_t v = 0; v < 16; ++v) words.push_back(v << (4 * at));
  }
  std::mt19937 random(3);
  for (int i = 0; i < 2000; ++i) words.push_back(static_cast<std::uint32_t>(random()));
  for (const std::uint32_t nibbles : words) {
    unsigned char want[8];
    for (int i = 0; i < 8; ++i) want[i] = static_cast<unsigned char>(nibbles >> (28 - 4 * i) & 0xF);
    for (const std::uint64_t spread :
         {spreadNibbles(nibbles), byteWords::spreadNibblesPortable(nibbles)}) {
      unsigned char got[8];
      std::memcpy(got, &spread, sizeof(got));
      EXPECT_EQ(std::memcmp(got, want, 8), 0) << std::hex << nibbles;
    }
    const auto bytes = loadLowFirst<std::uint64_t>(reinterpret_cast<const char*>(want));
    EXPECT_EQ(gatherNibbles(bytes), nibbles) << std::hex << nibbles;
    EXPECT_EQ(byteWords::gatherNibblesPortable(bytes), nibbles) << std::hex << nibbles;
  }
}

}  // namespace
}  // namespace plumbline
