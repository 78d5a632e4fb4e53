// Stable sorts of unsigned integer words by their bits from a given bit up.
//
// stableSortFromBit(words, low) puts `words` in ascending order of w >> low;
// words whose keys are equal keep the order they had, and the bits below
// `low` ride along and decide nothing. Fewer than kRadixFrom words are sorted
// by insertion, in place; more by a least significant digit first radix sort
// of 11-bit digits through one scratch array of their size (the caller's,
// or one of its own), which takes a
// pass only for the digits in which the keys differ, so that keys that share
// their high bits (as words packed from similar texts do) cost no pass for
// them. Each call says which of the two ways it took. This unit knows nothing
// of what the words mean.
#ifndef PLUMBLINE_WORD_SORT_H_
#define PLUMBLINE_WORD_SORT_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace plumbline {

inline constexpr std::size_t kRadixFrom = 256;

enum class sortWay { insertion, radix };

// `scratch`, if at least as long as `words`, is the scratch array; what it
// holds afterwards has no meaning.
sortWay stableSortFromBit(std::span<std::uint32_t> words, int low,
                          std::span<std::uint32_t> scratch = {});
sortWay stableSortFromBit(std::span<std::uint64_t> words, int low,
                          std::span<std::uint64_t> scratch = {});

}  // namespace plumbline

#endif  // PLUMBLINE_WORD_SORT_H_
