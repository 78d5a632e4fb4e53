// Stable merges of ascending runs of 32-bit words.
//
// A word's key is its bits from bit `low` up; the bits below ride along and
// decide nothing. A run is a stretch of words in ascending order of key, and
// the runs of a set of words are given by where each ends (`ends`, counted
// from the first word; the last is the number of words). Each run is merged
// into those before it, from the first on, and every merge is stable: where
// keys are equal, the words of the earlier run come first.
//
// Runs of words packed from numbered texts mostly meet in long streaks, and
// the merges are made for them: each streak from one side is copied by a loop
// of its own, and where the streaks are short the merge goes on without a
// branch on where each word comes from. This unit knows nothing of what the
// words mean, nor of when a sort merges rather than sorts.
#ifndef PLUMBLINE_RUN_MERGE_H_
#define PLUMBLINE_RUN_MERGE_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace plumbline {

// The merge of the runs of the words at `words` that end at `ends`, moving
// them between `words` and `spare`, which has room for as many; returns
// whichever of the two holds the merged words. The words of runs that grow
// from one to the next are moved little more than once.
std::uint32_t* mergeRuns(std::uint32_t* words, std::uint32_t* spare,
                         std::span<const std::size_t> ends, int low);

// The most words mergeRunsInPlace() moves aside at once for the runs that
// end at `ends`: at each merge, the fewer of the words merged so far and the
// next run's.
std::size_t wordsMovedAside(std::span<const std::size_t> ends);

// The merge, in place, of the runs of the words at `words` that end at
// `ends`, through `aside`, with room for wordsMovedAside(ends) words: at each
// merge, only the words that move are moved, and the fewer side of them
// through `aside`.
void mergeRunsInPlace(std::uint32_t* words, std::span<const std::size_t> ends, int low,
                      std::uint32_t* aside);

}  // namespace plumbline

#endif  // PLUMBLINE_RUN_MERGE_H_
