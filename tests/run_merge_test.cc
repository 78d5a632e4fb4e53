#include "run_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace plumbline {
namespace {

// `words` as a stable sort by their bits from `low` up leaves them.
std::vector<std::uint32_t> stablySorted(std::vector<std::uint32_t> words, int low) {
  std::stable_sort(words.begin(), words.end(),
                   [low](std::uint32_t a, std::uint32_t b) { return a >> low < b >> low; });
  return words;
}

// A set of words in ascending runs, and where each run ends.
struct runSet {
  std::string what;
  std::vector<std::uint32_t> words;
  std::vector<std::size_t> ends;
  int low = 1;
};

// Runs of the given lengths, one after the other, of keys drawn from 0 to
// `keyMask` (a few hundred values make keys repeat within a run and from one
// run to the next) from bit `low` up, with random bits below.
runSet randomRuns(std::mt19937_64& random, std::string what,
                  const std::vector<std::size_t>& lengths, std::uint32_t keyMask, int low = 1) {
  runSet set{std::move(what), {}, {}, low};
  for (const std::size_t length : lengths) {
    std::vector<std::uint32_t> run(length);
    for (std::uint32_t& w : run) {
      const auto key = static_cast<std::uint32_t>(random()) & keyMask;
      w = key << low | (static_cast<std::uint32_t>(random()) & ((1u << low) - 1));
    }
    run = stablySorted(run, low);
    set.words.insert(set.words.end(), run.begin(), run.end());
    set.ends.push_back(set.words.size());
  }
  return set;
}

// The numbers 1 to `last` in their order, each keyed as its decimal text
// compares: one digit after another, a shorter text before every longer one
// it begins. They come in one run for each length of number, which meet in
// streaks of a number and the ten of one digit more.
runSet numberedAsText(std::mt19937_64& random, int last) {
  runSet set{"numbered 1 to " + std::to_string(last) + ", keyed as their texts", {}, {}, 1};
  std::size_t length = 1;
  for (int n = 1; n <= last; ++n) {
    const std::string text = std::to_string(n);
    if (text.size() > length) {
      set.ends.push_back(set.words.size());
      length = text.size();
    }
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < 5; ++i) {
      key = key * 11 + (i < text.size() ? static_cast<std::uint32_t>(text[i] - '0' + 1) : 0);
    }
    set.words.push_back(key << 1 | static_cast<std::uint32_t>(random() & 1));
  }
  set.ends.push_back(set.words.size());
  return set;
}

// The run sets every merge is held to: runs that grow, that shrink, that end
// in a single word, that meet in long streaks or in streaks of a word or two,
// and runs that lie wholly before, after or among the words merged before.
std::vector<runSet> runSets() {
  std::mt19937_64 random(31);
  std::vector<runSet> sets = {
      {"no words", {}, {}, 1},
      randomRuns(random, "one run", {500}, 0x1FF),
      randomRuns(random, "two runs of random keys, in short streaks", {1000, 1001}, 0xFFFF),
      randomRuns(random, "runs growing tenfold", {9, 90, 900, 9000}, 0x1FF),
      randomRuns(random, "runs falling", {4000, 700, 90, 9}, 0x1FF),
      randomRuns(random, "long runs, then a run of one word", {3000, 2000, 1}, 0x1FF),
      randomRuns(random, "eight runs of one length", std::vector<std::size_t>(8, 301), 0x3F),
      randomRuns(random, "every key equal", {200, 300, 100}, 0),
      randomRuns(random, "keys from bit 5", {700, 70, 7000}, 0x3FF, 5),
      numberedAsText(random, 9999),
      numberedAsText(random, 12345),
  };
  // Runs wholly below, wholly above and among the merged words, and one
  // that begins with the merged words' last key.
  runSet placed{"runs below, above and among the others, one from their last key", {}, {}, 1};
  for (const auto& [from, count] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {100, 300}, {0, 50}, {500, 20}, {20, 400}, {513, 30}}) {
    for (std::uint32_t k = 0; k < count; ++k) {
      placed.words.push_back((from + k * 7 / 10) << 1 | (k & 1));
    }
    placed.ends.push_back(placed.words.size());
  }
  sets.push_back(placed);
  return sets;
}

TEST(MergeRuns, MergesAsAStableSortDoes) {
  for (const runSet& set : runSets()) {
    std::vector<std::uint32_t> words = set.words;
    std::vector<std::uint32_t> spare(words.size() + 1);
    const std::uint32_t* merged = mergeRuns(words.data(), spare.data(), set.ends, set.low);
    ASSERT_TRUE(merged == words.data() || merged == spare.data()) << set.what;
    EXPECT_EQ(std::vector<std::uint32_t>(merged, merged + words.size()),
              stablySorted(set.words, set.low))
        << set.what;
  }
}

// The room aside is exactly as long as wordsMovedAside() says, between guard
// words that must stay as they are.
TEST(MergeRunsInPlace, MergesAsAStableSortDoesWithinTheRoomItAsksFor) {
  constexpr std::uint32_t kGuard = 0x5A5A5A5A;
  constexpr std::size_t kGuardWords = 16;
  for (const runSet& set : runSets()) {
    std::vector<std::uint32_t> words = set.words;
    const std::size_t aside = wordsMovedAside(set.ends);
    std::vector<std::uint32_t> room(kGuardWords + aside + kGuardWords, kGuard);
    mergeRunsInPlace(words.data(), set.ends, set.low, room.data() + kGuardWords);
    EXPECT_EQ(words, stablySorted(set.words, set.low)) << set.what;
    for (std::size_t i = 0; i < kGuardWords; ++i) {
      EXPECT_EQ(room[i], kGuard) << set.what << ": guard before the room, word " << i;
      EXPECT_EQ(room[kGuardWords + aside + i], kGuard)
          << set.what << ": guard after the room, word " << i;
    }
  }
}

TEST(WordsMovedAside, IsTheFewerSideAtTheMergeThatMovesMost) {
  const struct {
    std::vector<std::size_t> ends;
    std::size_t want;
  } cases[] = {
      {{}, 0},
      {{500}, 0},
      {{3, 10}, 3},
      {{10, 13}, 3},
      {{9, 99, 999, 9999, 10000}, 999},
      {{4000, 4700, 4790}, 700},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wordsMovedAside(c.ends), c.want) << ::testing::PrintToString(c.ends);
  }
}

}  // namespace
}  // namespace plumbline
