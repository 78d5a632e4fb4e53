#include "word_sort.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace plumbline {

namespace {

constexpr int kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

template <class Word>
void insertionSort(std::span<Word> words, int low) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const Word w = words[i];
    std::size_t j = i;
    for (; j > 0 && words[j - 1] >> low > w >> low; --j) words[j] = words[j - 1];
    words[j] = w;
  }
}

// Each pass counts the words of each value of its digit, and then moves them,
// from the first to the last, each to the next place of its digit's range in
// the other array: the words of one digit keep the order of the pass before.
// After an odd number of passes the words are copied back where they began.
template <class Word>
void radixSort(std::span<Word> words, std::span<Word> other, int low) {
  Word differ = 0;
  for (const Word w : words) differ |= w ^ words[0];
  differ >>= low;
  const int keyBits = static_cast<int>(8 * sizeof(Word)) - low;
  other = other.first(words.size());
  const Word* const start = words.data();
  std::array<std::size_t, kBuckets> next;
  for (int digit = 0; digit < keyBits && differ >> digit != 0; digit += kDigitBits) {
    if ((differ >> digit & (kBuckets - 1)) == 0) continue;  // the same in every word
    const int shift = low + digit;
    next.fill(0);
    for (const Word w : words) ++next[w >> shift & (kBuckets - 1)];
    std::size_t at = 0;
    for (std::size_t& place : next) at += std::exchange(place, at);
    for (const Word w : words) other[next[w >> shift & (kBuckets - 1)]++] = w;
    std::swap(words, other);
  }
  if (words.data() != start) std::copy(words.begin(), words.end(), other.begin());
}

template <class Word>
sortWay sortFromBit(std::span<Word> words, std::span<Word> scratch, int low) {
  if (words.size() < kRadixFrom) {
    insertionSort(words, low);
    return sortWay::insertion;
  }
  std::vector<Word> own;
  if (scratch.size() < words.size()) scratch = own = std::vector<Word>(words.size());
  radixSort(words, scratch, low);
  return sortWay::radix;
}

}  // namespace

sortWay stableSortFromBit(std::span<std::uint32_t> words, int low,
                          std::span<std::uint32_t> scratch) {
  return sortFromBit(words, scratch, low);
}

sortWay stableSortFromBit(std::span<std::uint64_t> words, int low,
                          std::span<std::uint64_t> scratch) {
  return sortFromBit(words, scratch, low);
}

}  // namespace plumbline
