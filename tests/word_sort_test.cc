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

// Sorts `words` as stableSortFromBit does, once with no room of its own and
// once through room of garbage that is too small for all the words: many
// spans at odd addresses and of all sizes, between guard bytes that must stay
// as they are, so that a piece taken past the end of a span shows.
template <class Word>
void expectSortedLikeStableSort(const std::vector<Word>& words, int low, const std::string& what) {
  const std::vector<Word> want = stablySorted(words, low);
  std::vector<Word> got = words;
  stableSortFromBit(std::span(got), low);
  EXPECT_EQ(got, want) << what << ", no room";

  constexpr char kGuard = '\x5a';
  constexpr std::size_t kGap = 8;
  const std::size_t roomBytes = words.size() * sizeof(Word) / 2;
  std::vector<char> memory(2 * roomBytes + 64, kGuard);
  std::vector<std::span<char>> room;
  std::vector<bool> inRoom(memory.size());
  for (std::size_t at = 1, size = 3, total = 0; total < roomBytes; at += size + kGap) {
    size = size * 7 % 4099 + 1;
    if (at + size > memory.size()) break;
    room.emplace_back(memory.data() + at, size);
    std::fill(inRoom.begin() + static_cast<std::ptrdiff_t>(at),
              inRoom.begin() + static_cast<std::ptrdiff_t>(at + size), true);
    total += size;
  }
  got = words;
  stableSortFromBit(std::span(got), low, room);
  EXPECT_EQ(got, want) << what << ", through room";
  for (std::size_t i = 0; i < memory.size(); ++i) {
    if (!inRoom[i] && memory[i] != kGuard) {
      ADD_FAILURE() << what << ": byte " << i << " outside the room was written";
      break;
    }
  }
}

// `n` words whose keys are drawn from `keys` distinct values spread over the
// bits from `low` up (from 0 to `keyMask`), with random bits below.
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

// `n` words of the classes `top` (their top three bits), drawn in turns at
// random, class top[k] in runs[k] ascending runs of the same length; keys
// repeat within a run and from one run to the next, and bit 0 is random.
std::vector<std::uint32_t> classesInTurns(std::mt19937_64& random, std::size_t n,
                                          const std::vector<std::uint32_t>& top,
                                          const std::vector<std::size_t>& runs) {
  std::vector<std::size_t> taken(top.size());
  std::vector<std::size_t> total(top.size());
  for (std::size_t i = 0; i < n; ++i) ++total[random() % top.size()];
  std::vector<std::uint32_t> words;
  while (words.size() < n) {
    const std::size_t k = random() % top.size();
    if (taken[k] == total[k]) continue;
    const std::size_t runLength = (total[k] + runs[k] - 1) / runs[k];
    const auto key = static_cast<std::uint32_t>(taken[k]++ % runLength / 3);
    words.push_back(top[k] << 29 | key << 1 | static_cast<std::uint32_t>(random() & 1));
  }
  return words;
}

// Words of the class `top` (their top three bits) in ascending runs of the
// given lengths, one after the other, their keys from bit 1 up drawn from 0
// to `keyMask` (a few hundred values make keys repeat within a run and from
// one run to the next), and bit 0 random.
std::vector<std::uint32_t> runsOfLengths(std::mt19937_64& random, std::uint32_t top,
                                         const std::vector<std::size_t>& lengths,
                                         std::uint32_t keyMask = 0x1FF) {
  std::vector<std::uint32_t> words;
  for (const std::size_t length : lengths) {
    std::vector<std::uint32_t> run = randomWords<std::uint32_t>(random, length, 1, keyMask);
    run = stablySorted(run, 1);
    for (std::uint32_t& w : run) w |= top << 29;
    words.insert(words.end(), run.begin(), run.end());
  }
  return words;
}

// `runs` ascending runs of `each` words, one after the other, of keys that
// seldom repeat.
std::vector<std::uint32_t> ascendingRuns(std::mt19937_64& random, std::size_t runs,
                                         std::size_t each) {
  return runsOfLengths(random, 0, std::vector<std::size_t>(runs, each), 0xFFFF);
}

// The words of `most`, with one of `few` after every `every` - 1 of them
// while both last, and then the rest of either.
std::vector<std::uint32_t> everyNth(const std::vector<std::uint32_t>& most,
                                    const std::vector<std::uint32_t>& few, std::size_t every) {
  std::vector<std::uint32_t> words;
  std::size_t m = 0, f = 0;
  while (m < most.size() || f < few.size()) {
    const bool takeFew = f < few.size() && (m == most.size() || (words.size() + 1) % every == 0);
    words.push_back(takeFew ? few[f++] : most[m++]);
  }
  return words;
}

TEST(StableSortFromBit, ThirtyTwoBitWordsOnEveryPath) {
  std::mt19937_64 random(11);
  struct Case {
    std::string what;
    std::vector<std::uint32_t> words;
    int low;
  };
  std::vector<std::uint32_t> topBitOnly(1003);
  for (std::size_t i = 0; i < topBitOnly.size(); ++i) {
    topBitOnly[i] = (random() % 2 == 0 ? 0x80000000u : 0) | static_cast<std::uint32_t>(i % 2);
  }
  // Large sets split by their top bits into parts: parts of thousands of
  // words in no order, and one that holds two ascending runs.
  std::vector<std::uint32_t> crowded = randomWords<std::uint32_t>(random, 60001, 1, 0x3FFFFF);
  for (std::size_t i = 0; i < 9000; ++i) {
    crowded[i] = 0x7F000000u | static_cast<std::uint32_t>(i % 4500) << 1 | (i & 1);
  }
  // Two parts whose words come in turns, one in eight ascending runs, the
  // most that are merged, and the other in nine; equal keys in both, so that
  // a run that ends where a key repeats would show.
  std::vector<std::uint32_t> partsInTurns =
      randomWords<std::uint32_t>(random, 30001, 1, 0x7FFFFFFF);
  for (std::size_t i = 0; i < 2 * 7200; ++i) {
    const std::size_t k = i / 2;
    const bool nine = i % 2 == 1;
    const std::uint32_t key = static_cast<std::uint32_t>(nine ? k % 800 : k % 900) / 2;
    partsInTurns[i] = (nine ? 0x5A000000u : 0x25000000u) | key << 1 | (i / 2 & 1);
  }
  // And parts of a handful each.
  std::vector<std::uint32_t> fewPerPart = randomWords<std::uint32_t>(random, 20002, 1, 0x7FFFFFFF);
  const Case cases[] = {
      {"empty", {}, 1},
      {"one word", {7}, 1},
      {"short, by insertion", randomWords<std::uint32_t>(random, 31, 1, 0xFFFF), 1},
      {"short, keys from bit 5", randomWords<std::uint32_t>(random, 32, 5, 0x3FF), 5},
      {"short, keys repeat", randomWords<std::uint32_t>(random, 30, 5, 0x3), 5},
      {"all keys equal, the bits below differ", randomWords<std::uint32_t>(random, 5000, 3, 0), 3},
      {"keys differ only in the highest bit", topBitOnly, 1},
      {"one ascending run", ascendingRuns(random, 1, 3000), 1},
      {"two runs", ascendingRuns(random, 2, 2001), 1},
      {"eight runs, the most that are merged", ascendingRuns(random, 8, 701), 1},
      {"nine runs, radix sorted", ascendingRuns(random, 9, 701), 1},
      {"many runs, radix sorted, keys from bit 0",
       randomWords<std::uint32_t>(random, 5003, 0, 0xFFFFFFFF), 0},
      {"few keys, many repeats", randomWords<std::uint32_t>(random, 4099, 1, 0x7), 1},
      {"large, split by the top bits", crowded, 1},
      {"large, a few words a part", fewPerPart, 1},
      {"large, parts in eight and nine runs, their words in turns", partsInTurns, 1},
      {"large, keys of fewer bits than a split takes",
       randomWords<std::uint32_t>(random, 40003, 5, 0xFF), 5},
      {"large, in runs, merged unsplit", ascendingRuns(random, 3, 7001), 1},
      {"classes in turns, each in at most eight runs, merged class by class",
       classesInTurns(random, 30011, {0, 1, 2, 5, 7}, {1, 8, 3, 2, 8}), 1},
      {"one class of high top bits, in eight runs", classesInTurns(random, 9001, {6}, {8}), 1},
      {"classes in turns, one of them in nine runs, radix sorted",
       classesInTurns(random, 30011, {3, 4, 7}, {2, 9, 1}), 1},
      {"short, classes in turns", classesInTurns(random, 40, {1, 6}, {2, 3}), 1},
      {"one class in runs of growing lengths", runsOfLengths(random, 0, {9, 90, 900, 9000}), 1},
      {"one class in runs of falling lengths, the last of one word",
       runsOfLengths(random, 2, {4000, 700, 90, 1}), 1},
      {"the largest class last, in runs of growing lengths, another in turns",
       everyNth(runsOfLengths(random, 6, {9, 90, 900, 9000}), runsOfLengths(random, 1, {500, 900}),
                7),
       1},
      {"the largest class between others, a run of one word last",
       everyNth(runsOfLengths(random, 3, {5000, 3000, 1}),
                everyNth(runsOfLengths(random, 0, {700}), runsOfLengths(random, 7, {300, 9}), 2),
                5),
       1},
  };
  for (const Case& c : cases) expectSortedLikeStableSort(c.words, c.low, c.what);
}

TEST(StableSortFromBit, SixtyFourBitWords) {
  std::mt19937_64 random(12);
  std::vector<std::uint64_t> topBitOnly(2001);
  for (std::size_t i = 0; i < topBitOnly.size(); ++i) {
    topBitOnly[i] = (random() % 2 == 0 ? std::uint64_t{1} << 63 : 0) | (i & 1);
  }
  struct Case {
    std::string what;
    std::vector<std::uint64_t> words;
    int low;
  };
  const Case cases[] = {
      {"empty", {}, 1},
      {"short", randomWords<std::uint64_t>(random, 7, 1, ~std::uint64_t{0} >> 1), 1},
      {"all keys equal", randomWords<std::uint64_t>(random, 999, 4, 0), 4},
      {"keys differ only in the highest bit", topBitOnly, 1},
      {"all bits", randomWords<std::uint64_t>(random, 10003, 0, ~std::uint64_t{0}), 0},
      {"keys of a few bits high up", randomWords<std::uint64_t>(random, 3001, 50, 0x3FFF), 50},
  };
  for (const Case& c : cases) expectSortedLikeStableSort(c.words, c.low, c.what);
}

}  // namespace
}  // namespace plumbline
