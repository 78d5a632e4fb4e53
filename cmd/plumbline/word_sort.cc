#include "word_sort.h"

#include <array>
#include <utility>

namespace plumbline {

namespace {

constexpr int kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

template <class Word>
void insertionSort(std::vector<Word>& words, int low) {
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
template <class Word>
void radixSort(std::vector<Word>& words, int low) {
  Word differ = 0;
  for (const Word w : words) differ |= w ^ words[0];
  differ >>= low;
  const int keyBits = static_cast<int>(8 * sizeof(Word)) - low;
  std::vector<Word> other(words.size());
  std::array<std::size_t, kBuckets> next;
  for (int digit = 0; digit < keyBits && differ >> digit != 0; digit += kDigitBits) {
    if ((differ >> digit & (kBuckets - 1)) == 0) continue;  // the same in every word
    const int shift = low + digit;
    next.fill(0);
    for (const Word w : words) ++next[w >> shift & (kBuckets - 1)];
    std::size_t at = 0;
    for (std::size_t& place : next) at += std::exchange(place, at);
    for (const Word w : words) other[next[w >> shift & (kBuckets - 1)]++] = w;
    words.swap(other);
  }
}

template <class Word>
sortWay sortFromBit(std::vector<Word>& words, int low) {
  if (words.size() < kRadixFrom) {
    insertionSort(words, low);
    return sortWay::insertion;
  }
  radixSort(words, low);
  return sortWay::radix;
}

}  // namespace

sortWay stableSortFromBit(std::vector<std::uint32_t>& words, int low) {
  return sortFromBit(words, low);
}

sortWay stableSortFromBit(std::vector<std::uint64_t>& words, int low) {
  return sortFromBit(words, low);
}

}  // namespace plumbline
