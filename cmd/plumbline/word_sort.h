// Stable sorts of unsigned integer words by their bits from a given bit up.
//
// stableSortFromBit(words, low, room) puts `words` in ascending order of
// w >> low; words whose keys are equal keep the order they had. The bits
// below `low` ride along and decide nothing. Only the bits in which the keys
// differ are looked at, so keys that share their high bits (as words packed
// from similar texts do) cost no pass for them.
//
// The sort moves the words through `room`: spans of memory that nobody reads
// any more, each taken from its start, piece after piece, at any alignment;
// and through fresh memory where they are not enough, which is freed before
// the sort returns. Nothing in the room is read before the sort has written
// it, and nothing outside the spans is touched.
//
// Which algorithm runs is the sort's own affair: a short set by insertion; a
// set whose classes (the words of each value of the top three bits) are each
// in a few ascending runs by merging each class's runs, those of a class that
// holds most of the words in place, so that the room it takes is a small
// part of the words; any other by a least significant digit first radix
// sort, a large set of 32-bit words first split by its top bits into parts
// that each stay in the cache while they are sorted. This unit knows nothing
// of what the words mean.
#ifndef PLUMBLINE_WORD_SORT_H_
#define PLUMBLINE_WORD_SORT_H_

#include <cstdint>
#include <span>

namespace plumbline {

void stableSortFromBit(std::span<std::uint32_t> words, int low,
                       std::span<const std::span<char>> room = {});
void stableSortFromBit(std::span<std::uint64_t> words, int low,
                       std::span<const std::span<char>> room = {});

}  // namespace plumbline

#endif  // PLUMBLINE_WORD_SORT_H_
