#include "word_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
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

// A scratch array of the caller's is used only where it is as long as the
// words, and nothing past it is touched; a shorter one is left alone and the
// sort takes its own. Either way the words end sorted where they were.
TEST(StableSortFromBit, TheCallersScratchArrayOnlyWhereItIsLongEnough) {
  std::mt19937_64 random(5);
  constexpr std::uint32_t kUntouched = 0xA5A5A5A5;
  for (const std::size_t n : {kRadixFrom, std::size_t{5003}}) {
    const std::vector<std::uint32_t> words = randomWords<std::uint32_t>(random, n, 1, ~0u >> 1);
    for (const std::size_t scratchSize : {n - 1, n, n + 1}) {
      std::vector<std::uint32_t> got = words;
      std::vector<std::uint32_t> scratch(scratchSize + 1, kUntouched);
      EXPECT_EQ(stableSortFromBit(got, 1, std::span(scratch).first(scratchSize)), sortWay::radix);
      EXPECT_EQ(got, stablySorted(words, 1)) << n << " words, scratch " << scratchSize;
      const std::size_t used = scratchSize >= n ? n : 0;
      for (std::size_t i = used; i < scratch.size(); ++i) {
        ASSERT_EQ(scratch[i], kUntouched) << n << " words, scratch " << scratchSize << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace plumbline
