#include "run_merge.h"

#include <algorithm>
#include <cstring>

namespace plumbline {
namespace {

// Merges the `na` words at `a` and the `nb` at `b` into `out`, those of `a`
// first where the keys (the bits from bit `low` up) are equal. `out` may be
// `b - na`: it never passes the word of `b` it reads next. Keys are compared
// as the words with the bits below `low` cleared: w >> low < v >> low exactly
// when w < (v with those bits cleared).
//
// Runs of words packed from numbered texts mostly meet in streaks: a word of
// the shorter numbers, then the ten of one digit more that follow it, and so
// on. Each streak is copied by a loop of its own, whose test a processor
// learns to guess. Where the streaks are a word or two long, as in runs of
// words in no such order, those guesses would fail at every other word, and
// the next kBlock words are merged without a branch on where each comes from.
void mergeTwo(const std::uint32_t* a, std::size_t na, const std::uint32_t* b, std::size_t nb,
              std::uint32_t* out, int low) {
  constexpr std::size_t kBlock = 64;
  const std::uint32_t keyBits = ~std::uint32_t{0} << low;
  const std::uint32_t* const aEnd = a + na;
  const std::uint32_t* const bEnd = b + nb;
  while (a < aEnd && b < bEnd) {
    const std::uint32_t* const a0 = a;
    const std::uint32_t* const b0 = b;
    const std::uint32_t aKey = *a & keyBits;
    while (b < bEnd && *b < aKey) *out++ = *b++;
    if (b == bEnd) break;
    const std::uint32_t bKey = *b & keyBits;
    while (a < aEnd && (*a & keyBits) <= bKey) *out++ = *a++;
    if ((a - a0) + (b - b0) > 3) continue;
    // Each step takes one word from `a` or `b`, so as many steps as either
    // has left reach the end of neither.
    const std::size_t left = static_cast<std::size_t>(std::min(aEnd - a, bEnd - b));
    for (std::size_t steps = std::min(kBlock, left); steps > 0; --steps) {
      const bool fromB = *b < (*a & keyBits);
      *out++ = fromB ? *b : *a;
      b += fromB;
      a += !fromB;
    }
  }
  std::memcpy(out, a, static_cast<std::size_t>(aEnd - a) * sizeof(*a));
  std::memmove(out + (aEnd - a), b, static_cast<std::size_t>(bEnd - b) * sizeof(*b));
}

// Merges the `na` words at `a` and the `nb` at `b` into the na + nb words
// from `a` on, from the back, those of `a` first where the keys are equal;
// `b` lies elsewhere. Writing from the back, it never passes the word of `a`
// it reads next. As in mergeTwo, each streak is copied by a loop of its own,
// and where the streaks are short the next kBlock words are merged without a
// branch on where each comes from.
void mergeTwoFromBack(std::uint32_t* a, std::size_t na, const std::uint32_t* b, std::size_t nb,
                      int low) {
  constexpr std::size_t kBlock = 64;
  const std::uint32_t keyBits = ~std::uint32_t{0} << low;
  std::uint32_t* out = a + na + nb;
  const std::uint32_t* aEnd = a + na;  // the next words read are aEnd[-1] and bEnd[-1]
  const std::uint32_t* bEnd = b + nb;
  while (aEnd > a && bEnd > b) {
    const std::uint32_t* const a0 = aEnd;
    const std::uint32_t* const b0 = bEnd;
    const std::uint32_t bKey = bEnd[-1] & keyBits;
    while (aEnd > a && (aEnd[-1] & keyBits) > bKey) *--out = *--aEnd;
    if (aEnd == a) break;
    const std::uint32_t aKey = aEnd[-1] & keyBits;
    while (bEnd > b && bEnd[-1] >= aKey) *--out = *--bEnd;
    if ((a0 - aEnd) + (b0 - bEnd) > 3) continue;
    const std::size_t left = static_cast<std::size_t>(std::min(aEnd - a, bEnd - b));
    for (std::size_t steps = std::min(kBlock, left); steps > 0; --steps) {
      const bool fromA = (aEnd[-1] & keyBits) > bEnd[-1];
      *--out = fromA ? aEnd[-1] : bEnd[-1];
      aEnd -= fromA;
      bEnd -= !fromA;
    }
  }
  // What is left of `b` goes first; what is left of `a` is in its place.
  std::memcpy(a, b, static_cast<std::size_t>(bEnd - b) * sizeof(*b));
}

}  // namespace

std::uint32_t* mergeRuns(std::uint32_t* words, std::uint32_t* spare,
                         std::span<const std::size_t> ends, int low) {
  // The merged words are in `words` or `spare`; the next run is still in
  // `words`, just after the merged ones' place there.
  std::uint32_t* merged = words;
  for (std::size_t r = 1; r < ends.size(); ++r) {
    std::uint32_t* out = merged == words ? spare : words;
    mergeTwo(merged, ends[r - 1], words + ends[r - 1], ends[r] - ends[r - 1], out, low);
    merged = out;
  }
  return merged;
}

std::size_t wordsMovedAside(std::span<const std::size_t> ends) {
  std::size_t most = 0;
  for (std::size_t r = 1; r < ends.size(); ++r) {
    most = std::max(most, std::min(ends[r - 1], ends[r] - ends[r - 1]));
  }
  return most;
}

// At each merge, the words merged so far whose keys are at most the next
// run's first stay where they are, and so do the run's words whose keys are
// at least the merged words' last. Of the words left between, the fewer side
// is moved aside and merged back: from the front where they are the merged
// words, from the back where they are the run's. The first streak from the
// other side is found by a binary search and moved whole: where a run of a
// word or two ends the merged words (the first of a longer number, say),
// that streak is nearly all of them.
void mergeRunsInPlace(std::uint32_t* words, std::span<const std::size_t> ends, int low,
                      std::uint32_t* aside) {
  const std::uint32_t keyBits = ~std::uint32_t{0} << low;
  const auto keyLess = [keyBits](std::uint32_t v, std::uint32_t w) {
    return (v & keyBits) < (w & keyBits);
  };
  for (std::size_t r = 1; r < ends.size(); ++r) {
    std::uint32_t* const run = words + ends[r - 1];
    std::uint32_t* const from = std::upper_bound(words, run, run[0], keyLess);
    if (from == run) continue;  // the run goes on from the merged words
    std::uint32_t* const to = std::lower_bound(run, words + ends[r], run[-1], keyLess);
    const auto na = static_cast<std::size_t>(run - from);
    const auto nb = static_cast<std::size_t>(to - run);
    if (na <= nb) {
      std::memcpy(aside, from, na * sizeof(*aside));
      // The run's words with keys below the first merged word's go first.
      std::uint32_t* const rest = std::lower_bound(run, to, aside[0], keyLess);
      std::memmove(from, run, static_cast<std::size_t>(rest - run) * sizeof(*run));
      mergeTwo(aside, na, rest, static_cast<std::size_t>(to - rest), from + (rest - run), low);
    } else {
      std::memcpy(aside, run, nb * sizeof(*aside));
      // The merged words with keys above the run's last word's go last.
      std::uint32_t* const rest = std::upper_bound(from, run, aside[nb - 1], keyLess);
      std::memmove(rest + nb, rest, static_cast<std::size_t>(run - rest) * sizeof(*run));
      mergeTwoFromBack(from, static_cast<std::size_t>(rest - from), aside, nb, low);
    }
  }
}

}  // namespace plumbline
