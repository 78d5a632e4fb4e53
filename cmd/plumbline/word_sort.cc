#include "word_sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "allocation.h"
#include "run_merge.h"

namespace plumbline {
namespace {

// Room for a sort to move its words through: the spans it is given, each
// taken from its start, piece after piece, and then fresh memory, kept as
// long as the room. Nothing in it is zeroed: every word is written before it
// is read.
class sortRoom {
 public:
  explicit sortRoom(std::span<const std::span<char>> spans) : spans_(spans.begin(), spans.end()) {}
  sortRoom(const sortRoom&) = delete;
  sortRoom& operator=(const sortRoom&) = delete;

  // Room for `n` words in one piece; `more` words are still to be asked for
  // after these, and fresh memory is taken for them at once.
  template <class Word>
  Word* take(std::size_t n, std::size_t more = 0) {
    for (;; ++next_, used_ = 0) {
      if (next_ == spans_.size()) addFresh((n + more) * sizeof(Word) + alignof(Word));
      const std::span<char> span = spans_[next_];
      const std::size_t misalign =
          reinterpret_cast<std::uintptr_t>(span.data() + used_) % alignof(Word);
      const std::size_t at = used_ + (misalign == 0 ? 0 : alignof(Word) - misalign);
      if (at <= span.size() && (span.size() - at) / sizeof(Word) >= n) {
        used_ = at + n * sizeof(Word);
        return reinterpret_cast<Word*>(span.data() + at);
      }
    }
  }

 private:
  struct freshDeleter {
    std::size_t bytes;
    void operator()(char* p) const { freeLargeArray(p, bytes); }
  };
  void addFresh(std::size_t bytes) {
    fresh_.emplace_back(static_cast<char*>(allocateLargeArray(bytes)), freshDeleter{bytes});
    spans_.emplace_back(fresh_.back().get(), bytes);
  }

  std::vector<std::span<char>> spans_;
  std::size_t next_ = 0;  // the span taken from
  std::size_t used_ = 0;  // and how much of it is taken
  std::vector<std::unique_ptr<char, freshDeleter>> fresh_;
};

// Counts the digits of the `n` words at `words` into the first `size`
// counters of `counts`, by count(word, counters) for each. Neighbouring words
// often share their digits, and an increment must wait for the one before it
// to the same counter, so with many words four sets of counters take turns
// and are added up at the end.
template <class Word, class Count>
void countDigits(const Word* words, std::size_t n, std::size_t size,
                 std::vector<std::size_t>& counts, Count count) {
  const std::size_t sets = n < 4 * size ? 1 : 4;
  counts.assign(sets * size, 0);
  std::size_t i = 0;
  for (; i + sets <= n; i += sets) {
    for (std::size_t set = 0; set < sets; ++set) count(words[i + set], &counts[set * size]);
  }
  for (; i < n; ++i) count(words[i], counts.data());
  for (std::size_t set = 1; set < sets; ++set) {
    for (std::size_t c = 0; c < size; ++c) counts[c] += counts[set * size + c];
  }
}

// A stable least significant digit first radix sort of the `n` words at
// `words` by their `width` bits from bit `low` up, through `spare`, which has
// room for as many: one pass a digit of up to `maxDigitBits` bits, from one
// array into the other and back, each pass a scatter after one count for all
// of them, in `counts`. Returns the array that holds the sorted words: `words`
// or `spare`.
template <class Word>
Word* radixSort(Word* words, Word* spare, std::size_t n, int low, int width, int maxDigitBits,
                std::vector<std::size_t>& counts) {
  const int passes = (width + maxDigitBits - 1) / maxDigitBits;
  const int digitBits = (width + passes - 1) / passes;
  const Word digitMask = static_cast<Word>((Word{1} << digitBits) - 1);
  auto digit = [&](Word w, int pass) {
    return static_cast<std::size_t>(w >> (low + pass * digitBits) & digitMask);
  };
  const std::size_t buckets = std::size_t{1} << digitBits;
  countDigits(words, n, static_cast<std::size_t>(passes) * buckets, counts,
              [&](Word w, std::size_t* set) {
                for (int pass = 0; pass < passes; ++pass) ++set[pass * buckets + digit(w, pass)];
              });
  Word* from = words;
  Word* to = spare;
  for (int pass = 0; pass < passes; ++pass) {
    std::size_t* count = counts.data() + pass * buckets;
    std::size_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::size_t here = count[b];
      count[b] = at;
      at += here;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Word w = from[i];
      to[count[digit(w, pass)]++] = w;
    }
    std::swap(from, to);
  }
  return from;
}

constexpr int kMaxDigitBits = 11;

// Parts this short are sorted by insertion, for which they need no counts.
constexpr std::size_t kInsertionSortMax = 32;

// A stable sort of the `n` words at `words` by their bits from bit `low` up.
void insertionSort(std::uint32_t* words, std::size_t n, int low) {
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint32_t w = words[i];
    std::size_t j = i;
    for (; j > 0 && words[j - 1] >> low > w >> low; --j) words[j] = words[j - 1];
    words[j] = w;
  }
}

// Words in a few ascending runs are merged rather than sorted: words packed
// from texts numbered without leading zeros, in the order of their numbers,
// come in one run for each length of number (12, then 120 to 129, then 1200
// to 1299, ...), and words already in order in one run.
constexpr std::size_t kMaxRuns = 8;

// Where each ascending run of the `n` words at `words` (by their bits from
// bit `low` up) ends, into `ends`; false if there are more than kMaxRuns.
bool findRuns(const std::uint32_t* words, std::size_t n, int low, std::vector<std::size_t>& ends) {
  ends.clear();
  // The key of the word before is kept, not loaded and shifted again.
  std::uint32_t before = n == 0 ? 0 : words[0] >> low;
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint32_t key = words[i] >> low;
    if (key < before) {
      if (ends.size() + 1 == kMaxRuns) return false;
      ends.push_back(i);
    }
    before = key;
  }
  ends.push_back(n);
  return true;
}

// Words packed from texts often come as a few sequences in turns, told apart
// by their top bits (texts that begin in another letter case, say), each
// sequence in a few ascending runs. Such words are split by their top
// kClassBits bits into classes, and each class's runs are merged.
constexpr int kClassBits = 3;
constexpr int kClassLow = 32 - kClassBits;
constexpr std::size_t kClasses = std::size_t{1} << kClassBits;

// The runs of each class of a set of words: how many words each class has,
// how many of them are in the first half of the set, and where each of its
// runs ends, counted within the class.
struct classRuns {
  std::size_t count[kClasses] = {};
  std::size_t inFirstHalf[kClasses] = {};
  std::size_t runs[kClasses] = {};
  std::size_t ends[kClasses][kMaxRuns];

  std::span<const std::size_t> endsOf(std::size_t c) const { return {ends[c], runs[c]}; }
};

// The runs of each class in a stretch of words, found a word at a time by
// take(): where each run but the last ends, and the keys of the class's first
// and last words, which tell whether the stretch after this one goes on with
// the same run. A run ends where a key is lower than the one before it in its
// class, which is rare in words that are in runs and common in words that are
// not: the test of the count waits for it, and so does noting the first key,
// the last being taken as higher than any.
struct classScan {
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::uint32_t keyBits;
  std::uint32_t first[kClasses], last[kClasses];
  std::size_t count[kClasses] = {};
  std::size_t runEnds[kClasses] = {};
  std::size_t ends[kClasses][kMaxRuns];

  explicit classScan(int low) : keyBits(kNone << low) {
    std::fill(std::begin(first), std::end(first), kNone);
    std::fill(std::begin(last), std::end(last), kNone);
  }

  // False as soon as a class has more than kMaxRuns runs.
  bool take(std::uint32_t w) {
    const std::size_t c = w >> kClassLow;
    const std::uint32_t key = w & keyBits;
    if (key < last[c] && !endRun(c, key)) return false;
    last[c] = key;
    ++count[c];
    return true;
  }

  bool endRun(std::size_t c, std::uint32_t key) {
    if (count[c] == 0) {
      first[c] = key;
      return true;
    }
    if (runEnds[c] + 1 == kMaxRuns) return false;
    ends[c][runEnds[c]++] = count[c];
    return true;
  }
};

// The runs of each class of the words scanned by `a`, the first half, and
// then those scanned by `b`, into `found`; false where a class then has more
// than kMaxRuns.
bool joinClassRuns(const classScan& a, const classScan& b, classRuns& found) {
  for (std::size_t c = 0; c < kClasses; ++c) {
    std::size_t runs = 0;
    auto end = [&](std::size_t at) {
      if (runs == kMaxRuns) return false;
      found.ends[c][runs++] = at;
      return true;
    };
    for (std::size_t r = 0; r < a.runEnds[c]; ++r) {
      if (!end(a.ends[c][r])) return false;
    }
    const bool goesOn = a.count[c] == 0 || b.count[c] == 0 || b.first[c] >= a.last[c];
    if (!goesOn && !end(a.count[c])) return false;
    for (std::size_t r = 0; r < b.runEnds[c]; ++r) {
      if (!end(a.count[c] + b.ends[c][r])) return false;
    }
    found.count[c] = a.count[c] + b.count[c];
    found.inFirstHalf[c] = a.count[c];
    if (!end(found.count[c])) return false;
    found.runs[c] = runs;
  }
  return true;
}

// The runs of each class of the `n` words at `words`, by their bits from bit
// `low` up, into `found`; false as soon as a class has more than kMaxRuns. A
// key is compared as the word with the bits below `low` cleared, which orders
// the words as their keys do. The two halves of the words are scanned in
// turns, each with counts of its own: neighbouring words are mostly of one
// class, and one set of counts would make each wait for the word before.
bool findClassRuns(const std::uint32_t* words, std::size_t n, int low, classRuns& found) {
  classScan a(low), b(low);
  const std::size_t half = n / 2;
  for (std::size_t i = 0; i < half; ++i) {
    if (!a.take(words[i]) || !b.take(words[half + i])) return false;
  }
  if (n % 2 == 1 && !b.take(words[n - 1])) return false;
  return joinClassRuns(a, b, found);
}

// Where classes are in few runs, the words of each class are merged into
// the class's place; `found` holds their runs, and `begins` where each class
// begins once sorted. These are the two ways to get there.

// The runs of each class but `skip`, whose words are at from[c] and not in
// `words`, merged into the class's place in `words`.
void mergeClassesBack(std::uint32_t* words, int low, const classRuns& found,
                      const std::size_t* begins, std::uint32_t* const* from, std::size_t skip) {
  for (std::size_t c = 0; c < kClasses; ++c) {
    const std::size_t m = found.count[c];
    if (c == skip || m == 0) continue;
    std::uint32_t* const to = words + begins[c];
    const std::uint32_t* sorted = mergeRuns(from[c], to, found.endsOf(c), low);
    if (sorted != to) std::memcpy(to, sorted, m * sizeof(*to));
  }
}

// Each class's words are moved into room of their own, in one pass, and
// their runs merged back into the class's place. The pass takes the two
// halves of the words in turns, as they were scanned: those of the first
// half to the start of the class's room, those of the second after them.
void mergeClassesThroughRoom(std::uint32_t* words, std::size_t n, int low, const classRuns& found,
                             const std::size_t* begins, sortRoom& room) {
  std::uint32_t* const split = room.take<std::uint32_t>(n);
  std::uint32_t* splitBegins[kClasses];
  std::uint32_t* nextA[kClasses];
  std::uint32_t* nextB[kClasses];
  for (std::size_t c = 0; c < kClasses; ++c) {
    splitBegins[c] = nextA[c] = split + begins[c];
    nextB[c] = split + begins[c] + found.inFirstHalf[c];
  }
  const std::size_t half = n / 2;
  for (std::size_t i = 0; i < half; ++i) {
    const std::uint32_t wa = words[i], wb = words[half + i];
    *nextA[wa >> kClassLow]++ = wa;
    *nextB[wb >> kClassLow]++ = wb;
  }
  if (n % 2 == 1) *nextB[words[n - 1] >> kClassLow]++ = words[n - 1];
  mergeClassesBack(words, low, found, begins, splitBegins, kClasses);
}

// The words of class `most` are gathered at the front in place, and those of
// the others moved into room, in one pass; class `most`'s runs are merged in
// place and moved to its place, and each other class's runs merged back into
// its place from the room. The room taken is the other classes' words and
// what the merge in place moves aside, not all the words.
void mergeMostlyOneClass(std::uint32_t* words, std::size_t n, int low, const classRuns& found,
                         const std::size_t* begins, std::size_t most, sortRoom& room) {
  const std::size_t others = n - found.count[most];
  const std::size_t aside = wordsMovedAside(found.endsOf(most));
  std::uint32_t* const split = others == 0 ? nullptr : room.take<std::uint32_t>(others, aside);
  std::uint32_t* const asideRoom = aside == 0 ? nullptr : room.take<std::uint32_t>(aside);
  std::uint32_t* splitBegins[kClasses];
  std::uint32_t* next[kClasses];
  for (std::size_t c = 0, inSplit = 0; c < kClasses; ++c) {
    splitBegins[c] = next[c] = split + inSplit;
    if (c != most) inSplit += found.count[c];
  }
  if (others > 0) {
    // A word of class `most` is written where one was already read.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t w = words[i];
      const std::size_t c = w >> kClassLow;
      if (c == most) {
        words[kept++] = w;
      } else {
        *next[c]++ = w;
      }
    }
  }
  mergeRunsInPlace(words, found.endsOf(most), low, asideRoom);
  if (begins[most] != 0) {
    std::memmove(words + begins[most], words, found.count[most] * sizeof(*words));
  }
  mergeClassesBack(words, low, found, begins, splitBegins, most);
}

// The stable sort of the `n` words at `words`, by their bits from bit `low`
// up (`low` below kClassLow), where each class is in at most kMaxRuns
// ascending runs; false, with nothing moved, where they are not. Where one
// class holds three in four of the words or more, it is merged in place, and
// only the other classes' words and what that merge moves aside take room:
// less than the caller lends, for most sets of words. Otherwise all the words
// are moved through room, in a pass that takes the halves in turns; in
// place, a pass that moves the many words of several classes would make each
// wait for the one before it of its class.
bool sortInClassRuns(std::uint32_t* words, std::size_t n, int low, sortRoom& room) {
  classRuns found;
  if (!findClassRuns(words, n, low, found)) return false;
  std::size_t begins[kClasses];
  std::size_t most = 0;
  for (std::size_t c = 0, at = 0; c < kClasses; at += found.count[c++]) {
    begins[c] = at;
    if (found.count[c] > found.count[most]) most = c;
  }
  if (found.count[most] >= n - n / 4) {
    mergeMostlyOneClass(words, n, low, found, begins, most, room);
  } else {
    mergeClassesThroughRoom(words, n, low, found, begins, room);
  }
  return true;
}

// The stable sort of the `n` 32-bit words at `words` by their `width` bits
// from bit `low` up, through `room`. Words whose classes are each in few runs
// are merged class by class. A large set in many runs is first split by its
// top kMaxDigitBits bits, each part into room of its own, and each part then
// sorted back into place on its own: a part of a few thousand words stays in
// the cache while it is sorted, where a pass of the whole set would reach to
// memory for every word.
void sortWords32(std::uint32_t* words, std::size_t n, int low, int width, sortRoom& room) {
  constexpr std::size_t kSplitFrom = 1 << 14;
  std::vector<std::size_t> counts, ends;
  // The `m` words of `part` sorted into `to`, through `room` or into their
  // own place: merged where findRuns() has just put their runs into `ends`.
  auto sortPart = [&](std::uint32_t* part, std::size_t m, std::uint32_t* to, int bits,
                      bool inRuns) {
    std::uint32_t* sorted = part;
    if (inRuns) {
      if (ends.size() > 1)
        sorted = mergeRuns(part, to == part ? room.take<std::uint32_t>(m) : to, ends, low);
    } else if (m > kInsertionSortMax) {
      // Digits no wider than the part is long, so that the counting stays small.
      const int digitBits = std::clamp(static_cast<int>(std::bit_width(m)) - 2, 4, kMaxDigitBits);
      sorted = radixSort(part, to == part ? room.take<std::uint32_t>(m) : to, m, low, bits,
                         digitBits, counts);
    } else {
      insertionSort(part, m, low);
    }
    if (sorted != to) std::memcpy(to, sorted, m * sizeof(*to));
  };
  if (n > kInsertionSortMax && low < kClassLow && sortInClassRuns(words, n, low, room)) return;
  if (n < kSplitFrom || width <= kMaxDigitBits) {
    sortPart(words, n, words, width, false);
    return;
  }
  const int restWidth = width - kMaxDigitBits;
  const int topLow = low + restWidth;
  constexpr std::uint32_t kTopMask = (1u << kMaxDigitBits) - 1;
  // Where each part begins, then n.
  countDigits(words, n, kTopMask + 1, counts,
              [&](std::uint32_t w, std::size_t* set) { ++set[w >> topLow & kTopMask]; });
  std::vector<std::size_t> parts(kTopMask + 2);
  for (std::size_t p = 1; p < parts.size(); ++p) parts[p] = parts[p - 1] + counts[p - 1];
  // Each part gets room of its own, in one piece, in the order of the parts.
  std::vector<std::uint32_t*> split(kTopMask + 1);
  for (std::size_t p = 0; p < split.size(); ++p) {
    if (parts[p + 1] > parts[p]) {
      split[p] = room.take<std::uint32_t>(parts[p + 1] - parts[p], n - parts[p + 1]);
    }
  }
  // Neighbouring words mostly go to the same part, so the part's next place
  // is kept at hand while they do: stored and loaded back for every word, it
  // would make each wait for the word before.
  std::vector<std::uint32_t*> next = split;
  std::size_t part = 0;
  std::uint32_t* to = next[0];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t w = words[i];
    const std::size_t p = w >> topLow & kTopMask;
    if (p != part) {
      next[part] = to;
      part = p;
      to = next[p];
    }
    *to++ = w;
  }
  for (std::size_t p = 0; p < split.size(); ++p) {
    const std::size_t m = parts[p + 1] - parts[p];
    if (m > 0) sortPart(split[p], m, words + parts[p], restWidth, findRuns(split[p], m, low, ends));
  }
}

// The lowest of the bits set in `varying`, and how many bits from there up
// to the highest.
std::pair<int, int> spanOf(std::uint64_t varying) {
  const int low = std::countr_zero(varying);
  return {low, 64 - std::countl_zero(varying) - low};
}

// The bits from bit `low` up in which the `n` words at `words` differ: those
// set in some of them but not in all.
template <class Word>
Word varyingKeyBits(const Word* words, std::size_t n, int low) {
  Word some = 0, every = static_cast<Word>(~Word{0});
  for (std::size_t i = 0; i < n; ++i) {
    some |= words[i];
    every &= words[i];
  }
  return static_cast<Word>((some & ~every) >> low << low);
}

}  // namespace

void stableSortFromBit(std::span<std::uint32_t> words, int low,
                       std::span<const std::span<char>> room) {
  const std::uint32_t varying = varyingKeyBits(words.data(), words.size(), low);
  if (varying == 0) return;  // all the same key: in order already
  const auto [from, width] = spanOf(varying);
  sortRoom spare(room);
  sortWords32(words.data(), words.size(), from, width, spare);
}

void stableSortFromBit(std::span<std::uint64_t> words, int low,
                       std::span<const std::span<char>> room) {
  const std::size_t n = words.size();
  const std::uint64_t varying = varyingKeyBits(words.data(), n, low);
  if (varying == 0) return;  // all the same key: in order already
  const auto [from, width] = spanOf(varying);
  sortRoom spare(room);
  std::vector<std::size_t> counts;
  const std::uint64_t* sorted =
      radixSort(words.data(), spare.take<std::uint64_t>(n), n, from, width, kMaxDigitBits, counts);
  if (sorted != words.data()) std::memcpy(words.data(), sorted, n * sizeof(std::uint64_t));
}

}  // namespace plumbline
