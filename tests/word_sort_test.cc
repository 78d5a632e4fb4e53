#include "word_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace plumbline {
namespace {

// `words` as a stable sort by their bits from `low` up leaves them.
template <class Word>
std::vector<Word> stablySorted(std::vector<Word> words, int low) {
  std::stable_sort(words.begin(), words.end(),
                   [low](Word a, Word b) { return a >> low < b >> low; });
  return words;
}

// `n` words with keys (the bits from `low` up) of `keyMask`'s bits at random
// and random bits below `low`, which show whether equal keys kept their order.
template <class Word>
std::vector<Word> randomWords(std::mt19937_64& random, std::size_t n, int low, Word keyMask) {
  std::vector<Word> words(n);
  for (Word& w : words) {
    const Word key = static_cast<Word>(random()) & keyMask;
    const Word below = low == 0 ? 0 : static_cast<Word>(random() & ((Word{1} << low) - 1));
    w = static_cast<Word>(key << low | below);
  }
  return words;
}

// Every shape of key on both sides of the size where the sort turns from
// insertion to radix: keys over all the bits (every digit's pass needed, the
// top one too), a few keys repeated many times (the passes' stability), keys
// that differ only in their highest bit, and keys whose middle digits are
// the same in every word (passes left out between passes taken).
template <class Word>
void expectEveryShapeSortedLikeStableSort() {
  std::mt19937_64 random(11);
  constexpr int kBits = 8 * sizeof(Word);
  const Word all = static_cast<Word>(~Word{0});
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, kRadixFrom - 1,
                              kRadixFrom, kRadixFrom + 1, std::size_t{5003}}) {
    for (const int low : {0, 1, 5}) {
      const Word keys = static_cast<Word>(all >> low);
      const Word topBit = static_cast<Word>(Word{1} << (kBits - 1 - low));
      const Word ends = static_cast<Word>(0x7FF | topBit);
      const std::pair<const char*, std::vector<Word>> cases[] = {
          {"keys over all the bits", randomWords<Word>(random, n, low, keys)},
          {"a few keys, repeated", randomWords<Word>(random, n, low, 0x3 | topBit)},
          {"keys differ only in the highest bit", randomWords<Word>(random, n, low, topBit)},
          {"the middle digits the same in every word", randomWords<Word>(random, n, low, ends)},
      };
      for (const auto& [what, words] : cases) {
        std::vector<Word> got = words;
        const sortWay way = stableSortFromBit(got, low);
        EXPECT_EQ(got, stablySorted(words, low)) << what << ", " << n << " words, low " << low;
        EXPECT_EQ(way, n < kRadixFrom ? sortWay::insertion : sortWay::radix) << n << " words";
      }
    }
  }
}

TEST(StableSortFromBit, ThirtyTwoBitWords) {
  expectEveryShapeSortedLikeStableSort<std::uint32_t>();
}

TEST(StableSortFromBit, SixtyFourBitWords) {
  expectEveryShapeSortedLikeStableSort<std::uint64_t>();
}

}  // namespace
}  // namespace plumbline
