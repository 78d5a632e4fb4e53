#include "drift.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "line_reader.h"
#include "patterns.h"
#include "quote.h"
#include "requirements.h"
#include "roadmap.h"

namespace plumbline {

const RE2 phaseTokenRe("v0\\.\\d+", patternOptions());

std::vector<std::string> reqRow::milestoneVersions() const {
  std::vector<std::string> versions;
  std::string_view token[1];
  std::size_t from = 0;
  while (from < phase.size() && matchPattern(phaseTokenRe, phase, from, token)) {
    from = static_cast<std::size_t>(token[0].data() - phase.data()) + token[0].size();
    if (std::find(versions.begin(), versions.end(), token[0]) == versions.end()) {
      versions.emplace_back(token[0]);
    }
  }
  return versions;
}

std::string_view nextMilestoneVersion(std::string_view phase, std::size_t& from) {
  for (std::size_t at = from; at + 3 < phase.size(); ++at) {
    if (phase[at] != 'v' || phase[at + 1] != '0' || phase[at + 2] != '.' ||
        !isDigit(phase[at + 3])) {
      continue;
    }
    std::size_t end = at + 4;
    while (end < phase.size() && isDigit(phase[end])) ++end;
    from = end;
    return phase.substr(at, end - at);
  }
  from = phase.size();
  return {};
}

namespace {

constexpr std::size_t kVersionPrefixBytes = 3;  // v0.
constexpr std::size_t kMaxWordDigits = 15;

// `word` with the digits of `digits` appended, four bits each, as its value
// plus one, so that 0 can mean no digit; or nothing if one is not a digit.
std::optional<std::uint64_t> appendDigitNibbles(std::uint64_t word, std::string_view digits) {
  for (const char c : digits) {
    if (!isDigit(c)) return std::nullopt;
    word = word << 4 | static_cast<std::uint64_t>(c - '0' + 1);
  }
  return word;
}

// The word of a version token (v0. and its digits), or nothing when it has
// more than kMaxWordDigits digits.
std::optional<std::uint64_t> versionWord(std::string_view version) {
  if (version.size() - kVersionPrefixBytes > kMaxWordDigits) return std::nullopt;
  return appendDigitNibbles(0, version.substr(kVersionPrefixBytes));
}

// Whether `version` is exactly a token as nextMilestoneVersion() finds them.
bool isVersionToken(std::string_view version) {
  std::size_t from = 0;
  return nextMilestoneVersion(version, from) == version;
}

}  // namespace

completedVersions::completedVersions(const completedMilestones& completed) : all_(completed) {
  for (const std::string& version : completed) {
    if (!isVersionToken(version)) continue;  // never named by a row
    if (const auto word = versionWord(version)) words_.push_back(*word);
  }
  std::sort(words_.begin(), words_.end());
}

bool completedVersions::contains(std::string_view version) const {
  if (const auto word = versionWord(version)) {
    return std::binary_search(words_.begin(), words_.end(), *word);
  }
  return all_.contains(std::string(version));
}

// A version that appears twice is looked up twice, which changes nothing: the
// row names a completed milestone as soon as one of its versions is found.
std::optional<driftDirection> judgeRow(const reqRowView& row, const completedVersions& completed) {
  bool namesCompleted = false;
  std::size_t from = 0;
  while (!namesCompleted) {
    const std::string_view version = nextMilestoneVersion(row.phase, from);
    if (version.empty()) break;
    namesCompleted = completed.contains(version);
  }
  const bool isComplete =
      row.status.size() == 8 && std::memcmp(row.status.data(), "Complete", 8) == 0;
  if (namesCompleted == isComplete) return std::nullopt;
  return namesCompleted ? driftDirection::forward : driftDirection::reverse;
}

std::optional<driftDirection> judgeRow(const reqRowView& row,
                                       const completedMilestones& completed) {
  return judgeRow(row, completedVersions(completed));
}

namespace {

// The eight bytes at `at`, the one at the lowest address in the lowest bits.
std::uint64_t loadLowFirst(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof(word));
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
  return word;
}

// What packId gives for an identifier that cannot be packed: bit 63, which
// no packed word has.
constexpr std::uint64_t kNotPacked = driftEntry::kKept;

// The case bits of the four bytes at `id` where they are REQ- in some letter
// case, those of R, E and Q in bits 2, 1 and 0 (1 for lower case); otherwise
// kNotPacked. The only bytes that setting the bit of lower case (0x20) turns
// into r, e and q are R, r, E, e, Q and q, and '-' has the bit already; the
// case bits (bits 5, 13 and 21) are multiplied into bits 23, 22 and 21, where
// no other product lands.
std::uint64_t prefixCaseBits(const char* id) {
  std::uint32_t prefix;
  std::memcpy(&prefix, id, sizeof(prefix));
  if constexpr (std::endian::native == std::endian::big) prefix = __builtin_bswap32(prefix);
  if ((prefix | 0x00202020) != ('r' | 'e' << 8 | 'q' << 16 | '-' << 24)) return kNotPacked;
  return (prefix & 0x00202020) * 0x40201 >> 21 & 7;
}

// The word of an identifier that can be packed, without its direction, or
// kNotPacked; one of four to eight digits, the most common, is left to
// packId.
[[gnu::noinline]] std::uint64_t packIdDigitByDigit(std::string_view id) {
  if (id.size() < 4 || id.size() > driftEntry::kMaxPackedIdBytes) return kNotPacked;
  const std::uint64_t caseBits = prefixCaseBits(id.data());
  if (caseBits == kNotPacked) return kNotPacked;
  const auto digits = appendDigitNibbles(0, id.substr(4));
  if (!digits) return kNotPacked;
  return caseBits << 60 | *digits << (4 * (driftEntry::kMaxPackedIdBytes - id.size()) + 4);
}

// The word of an identifier that can be packed, without its direction, or
// kNotPacked. One of four to eight digits, the most common, is checked and
// packed all at once, without a loop: its last eight bytes, shifted down to
// the digits and with the bytes above them made '0' so that none can borrow
// from a digit, are all digits exactly when neither adding 0x46 nor
// subtracting 0x30 sets a byte's high bit (a byte of 0xBA or more, whose sum
// carries out, has it set by the subtraction).
std::uint64_t packId(std::string_view id) {
  const std::size_t digits = id.size() - 4;  // very large for fewer than four bytes
  if (digits - 4 > 4) return packIdDigitByDigit(id);
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  // '0' in the 8 - digits bytes above the digits, for 4 to 8 digits.
  static constexpr std::uint64_t kZerosAbove[5] = {0x3030303000000000, 0x3030300000000000,
                                                   0x3030000000000000, 0x3000000000000000, 0};
  const std::uint64_t caseBits = prefixCaseBits(id.data());
  const int drop = static_cast<int>(8 * (8 - digits));
  const std::uint64_t word = loadLowFirst(id.data() + id.size() - 8) >> drop;
  const std::uint64_t filled = word | kZerosAbove[digits - 4];
  const bool valid = caseBits != kNotPacked &&
                     (((filled + 0x46 * kOnes) | (filled - '0' * kOnes)) & 0x80 * kOnes) == 0;
  // Each digit its value plus one, the first in the highest byte, then each
  // byte into a nibble: the first digit in bits 31 to 28, 0 after the last.
  std::uint64_t x = __builtin_bswap64(word - (('0' - 1) * kOnes >> drop));
  x = (x | x >> 4) & 0x00FF00FF00FF00FF;
  x = (x | x >> 8) & 0x0000FFFF0000FFFF;
  x = (x | x >> 16) & 0xFFFFFFFF;
  return valid ? caseBits << 60 | x << 28 : kNotPacked;
}

// The eight bytes of a word as they lie in memory, the lowest first.
std::uint64_t inMemoryOrder(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
  return word;
}

// The eight digits in the four bits each of the low 32 bits of `nibbles`, the
// first at the top, as eight bytes to store, the first at the lowest address:
// each nibble spread into a byte of its own, and then its value plus '0' - 1,
// which makes the digit of a nibble that holds one.
std::uint64_t digitBytes(std::uint64_t nibbles) {
  std::uint64_t x = nibbles & 0xFFFFFFFF;
  x = (x | x << 16) & 0x0000FFFF0000FFFF;
  x = (x | x << 8) & 0x00FF00FF00FF00FF;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0F;
  return inMemoryOrder(x) + 0x2F2F2F2F2F2F2F2F;
}

// Writes the packed identifier of `bits` to `out` and returns its length.
// Writes kUnpackBytes in all, whatever the length: the digits go as sixteen
// bytes at once, without a loop; or, where the identifier is known to have at
// most eight digits (kAtMostEight), eight bytes, and kUnpackBytes - 8 in all.
constexpr std::size_t kUnpackBytes = 4 + 16;
template <bool kAtMostEight = false>
std::size_t unpackId(std::uint64_t bits, char* out) {
  static constexpr char kPrefixes[8][4] = {
      {'R', 'E', 'Q', '-'}, {'R', 'E', 'q', '-'}, {'R', 'e', 'Q', '-'}, {'R', 'e', 'q', '-'},
      {'r', 'E', 'Q', '-'}, {'r', 'E', 'q', '-'}, {'r', 'e', 'Q', '-'}, {'r', 'e', 'q', '-'}};
  std::memcpy(out, kPrefixes[bits >> 60 & 7], 4);
  // The 14 digit nibbles, 0 after the last, and two more of 0.
  const std::uint64_t nibbles = (bits >> 4 & ((std::uint64_t{1} << 56) - 1)) << 8;
  const std::uint64_t first = digitBytes(nibbles >> 32);
  std::memcpy(out + 4, &first, sizeof(first));
  if constexpr (!kAtMostEight) {
    const std::uint64_t second = digitBytes(nibbles);
    std::memcpy(out + 12, &second, sizeof(second));
  }
  // Sixteen nibbles of 0, no digit at all, have 64 trailing zero bits.
  const std::size_t digits = 16 - static_cast<std::size_t>(std::countr_zero(nibbles)) / 4;
  return 4 + digits;
}
static_assert(kUnpackBytes <= sizeof(driftReport::idScratch));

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

// Words in a few ascending runs are merged rather than sorted: a table that
// numbers its rows without leading zeros gives, among identifiers that begin
// alike, one run for each length (REQ-12, then REQ-120 to REQ-129, then
// REQ-1200 to REQ-1299, ...), and one in the order of its bytes gives one run.
constexpr std::size_t kMaxRuns = 8;

// Where each ascending run of the `n` words at `words` (by their bits from
// bit `low` up) ends, into `ends`; false if there are more than kMaxRuns.
bool findRuns(const std::uint32_t* words, std::size_t n, int low, std::vector<std::size_t>& ends) {
  ends.clear();
  for (std::size_t i = 1; i < n; ++i) {
    if (words[i] >> low >= words[i - 1] >> low) continue;
    if (ends.size() + 1 == kMaxRuns) return false;
    ends.push_back(i);
  }
  ends.push_back(n);
  return true;
}

// Merges the `na` words at `a` and the `nb` at `b` into `out`, those of `a`
// first where the keys (the bits from bit `low` up) are equal. `out` may be
// `b - na`: it never passes the word of `b` it reads next.
void mergeTwo(const std::uint32_t* a, std::size_t na, const std::uint32_t* b, std::size_t nb,
              std::uint32_t* out, int low) {
  std::size_t i = 0, j = 0;
  while (i < na && j < nb) {
    const bool fromB = b[j] >> low < a[i] >> low;
    *out++ = fromB ? b[j] : a[i];
    j += fromB;
    i += !fromB;
  }
  std::memcpy(out, a + i, (na - i) * sizeof(*a));
  std::memmove(out + (na - i), b + j, (nb - j) * sizeof(*b));
}

// The stable merge of the runs of the `n` words at `words` that end at `ends`,
// each into those before it, from the first on: the words of runs that grow
// from one to the next are moved little more than once. Through `spare`, with
// room for as many; returns the array that holds the result.
std::uint32_t* mergeRuns(std::uint32_t* words, std::uint32_t* spare,
                         const std::vector<std::size_t>& ends, int low) {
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

// The stable sort of the `n` narrow words at `words` by their `width` bits
// from bit `low` up, through `room`. Words in few runs are merged. A large set
// in many runs is first split by its top kMaxDigitBits bits, each part into
// room of its own, and each part then sorted back into place on its own: a
// part of a few thousand words stays in the cache while it is sorted, where a
// pass of the whole set would reach to memory for every word.
void sortNarrowWords(std::uint32_t* words, std::size_t n, int low, int width, sortRoom& room) {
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
  const bool inRuns = findRuns(words, n, low, ends);
  if (inRuns || n < kSplitFrom || width <= kMaxDigitBits) {
    sortPart(words, n, words, width, inRuns);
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

// The bits set in some of the `n` words at `words` but not in all.
template <class Word>
Word varyingBits(const Word* words, std::size_t n) {
  Word some = 0, every = static_cast<Word>(~Word{0});
  for (std::size_t i = 0; i < n; ++i) {
    some |= words[i];
    every &= words[i];
  }
  return some & ~every;
}

// The word without its direction: what the packed entries are ordered by.
std::uint64_t sortKey(driftEntry entry) { return entry.bits & ~driftEntry::kReverse; }

}  // namespace

void driftReport::reserve(std::size_t n) {
  if (wide_) {
    entries_.reserve(n);
  } else {
    narrow_.reserve(n);
  }
}

[[gnu::noinline]] void driftReport::widen() {
  // The room reserved for narrow entries is the room wanted for wide ones.
  entries_.reserve(std::max(narrow_.capacity(), narrow_.size() + 1));
  for (const std::uint32_t word : narrow_) entries_.push_back(widened(word));
  narrow_ = {};
  wide_ = true;
}

// The common case, an identifier that keeps the report narrow, is kept apart
// from the rest, which is rare: add() runs for every drifting row, inside the
// loop over the rows, and what it does not need stays out of that loop. For
// the same reason it keeps no running record of the words' bits, which the
// sort finds for itself in one pass.
void driftReport::add(std::string_view id, driftDirection dir) {
  const std::uint64_t reverse = dir == driftDirection::reverse ? driftEntry::kReverse : 0;
  const std::uint64_t bits = packId(id);
  constexpr std::uint64_t kBelowNarrow = (std::uint64_t{1} << (kNarrowShift + 1)) - 1;
  if (!wide_ && (bits & (kNotPacked | kBelowNarrow)) == 0) {
    narrow_.push_back(narrowed(bits | reverse));
    return;
  }
  addWide(id, bits, reverse);
}

[[gnu::noinline]] void driftReport::addWide(std::string_view id, std::uint64_t bits,
                                            std::uint64_t reverse) {
  if (!wide_) widen();
  if (bits != kNotPacked) {
    entries_.push_back({bits | reverse});
    return;
  }
  entries_.push_back({driftEntry::kKept | std::uint64_t{keptEnds_.size()} << 1 | reverse});
  keptIds_.append(id);
  keptEnds_.push_back(keptIds_.size());
}

std::string_view driftReport::idOf(driftEntry entry, idScratch& scratch) const {
  if (entry.packed()) return {scratch, unpackId(entry.bits, scratch)};
  const std::size_t n = static_cast<std::size_t>((entry.bits & ~driftEntry::kKept) >> 1);
  const std::size_t begin = n == 0 ? 0 : keptEnds_[n - 1];
  return std::string_view(keptIds_).substr(begin, keptEnds_[n] - begin);
}

std::string_view driftReport::id(std::size_t i, idScratch& scratch) const {
  return idOf(entry(i), scratch);
}

// With packed identifiers only, the words are ordered as numbers, sorted on
// only the bits in which they differ (set in some but not all, which one pass
// over them finds): as narrow words where they all are, otherwise as they
// stand. With an identifier kept whole among them, by a merge sort that
// compares the identifiers' bytes.
void driftReport::sort(std::span<const std::span<char>> room) {
  if (!keptEnds_.empty()) {
    std::stable_sort(entries_.begin(), entries_.end(), [this](driftEntry a, driftEntry b) {
      if (a.packed() && b.packed()) return sortKey(a) < sortKey(b);
      idScratch sa, sb;
      return idOf(a, sa) < idOf(b, sb);
    });
    return;
  }
  if (wide_) {
    sortWide(room);
  } else {
    sortNarrow(room);
  }
}

void driftReport::sortNarrow(std::span<const std::span<char>> room) {
  const std::uint32_t varying =
      varyingBits(narrow_.data(), narrow_.size()) & ~std::uint32_t{driftEntry::kReverse};
  if (varying == 0) return;  // all the same identifier: in order already
  const auto [low, width] = spanOf(varying);
  sortRoom spare(room);
  sortNarrowWords(narrow_.data(), narrow_.size(), low, width, spare);
}

void driftReport::sortWide(std::span<const std::span<char>> room) {
  const std::size_t n = entries_.size();
  static_assert(sizeof(driftEntry) == sizeof(std::uint64_t));
  auto* words = reinterpret_cast<std::uint64_t*>(entries_.data());
  const std::uint64_t varying = varyingBits(words, n) & ~driftEntry::kReverse;
  if (varying == 0) return;  // all the same identifier: in order already
  const auto [low, width] = spanOf(varying);
  sortRoom spare(room);
  std::vector<std::size_t> counts;
  const std::uint64_t* sorted =
      radixSort(words, spare.take<std::uint64_t>(n), n, low, width, kMaxDigitBits, counts);
  if (sorted != words) std::memcpy(words, sorted, n * sizeof(*words));
}

namespace {

constexpr char kForwardTail[] = ": status=Pending, expected=Complete (direction=forward)";
constexpr char kReverseTail[] =
    ": status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) (direction=reverse)";

// What follows the identifier in a drift line.
std::string_view driftLineTail(driftDirection dir) {
  return dir == driftDirection::forward ? kForwardTail : kReverseTail;
}

// The tail of each direction and its line feed, indexed by the direction bit,
// padded to one size: a line's tail is copied whole, without a branch on its
// direction, which sorted lines take in no order a processor could guess.
struct lineTail {
  char bytes[96];
  std::size_t size;
};
constexpr lineTail withLineFeed(std::string_view tail) {
  lineTail padded{};
  for (std::size_t i = 0; i < tail.size(); ++i) padded.bytes[i] = tail[i];
  padded.bytes[tail.size()] = '\n';
  padded.size = tail.size() + 1;
  return padded;
}
constexpr lineTail kLineTails[2] = {withLineFeed(kForwardTail), withLineFeed(kReverseTail)};
static_assert(sizeof(kReverseTail) <= sizeof(lineTail::bytes));
static_assert(2 + std::max(driftEntry::kMaxPackedIdBytes + sizeof(lineTail::bytes), kUnpackBytes) <=
              driftReport::kMaxPackedLineBytes);

// Writes the line of the packed entry `bits` and its line feed to `out`;
// returns the end of it.
template <bool kAtMostEight = false>
char* writePackedLine(std::uint64_t bits, char* out) {
  out[0] = ' ';
  out[1] = ' ';
  out += 2 + unpackId<kAtMostEight>(bits, out + 2);
  const lineTail& tail = kLineTails[bits & driftEntry::kReverse];
  std::memcpy(out, tail.bytes, sizeof(tail.bytes));
  return out + tail.size;
}

}  // namespace

// The loops keep the position and the entries in locals: a store through
// `out` may alias anything, and would otherwise make them be read back from
// memory after every line.
char* driftReport::writePackedLines(std::size_t& i, char* out, const char* end) const {
  std::size_t at = i;
  if (!wide_) {
    // Every entry is packed, and as many lines as there is room for at the
    // longest are written without a check between them.
    const std::uint32_t* words = narrow_.data();
    const std::size_t room = static_cast<std::size_t>(end - out) / kMaxPackedLineBytes;
    const std::size_t stop = at + std::min(narrow_.size() - at, room);
    for (; at < stop; ++at) out = writePackedLine<kNarrowDigits <= 8>(widened(words[at]).bits, out);
    i = at;
    return out;
  }
  const driftEntry* entries = entries_.data();
  const std::size_t n = entries_.size();
  for (; at < n && entries[at].packed() &&
         end - out >= static_cast<std::ptrdiff_t>(kMaxPackedLineBytes);
       ++at) {
    out = writePackedLine(entries[at].bits, out);
  }
  i = at;
  return out;
}

std::string driftLine(const driftReport& report, std::size_t i) {
  driftReport::idScratch scratch;
  std::string line = "  ";
  line += report.id(i, scratch);
  line += driftLineTail(report.direction(i));
  return line;
}

namespace {

// Adds the entry of each row of `rows` that drifts to `drift`. The loop over
// the rows is the hot path of every run, so all it calls is compiled into it:
// judging a row, looking up its versions and adding its entry take no call.
[[gnu::flatten]] void judgeRows(const reqRows& rows, const completedVersions& completed,
                                driftReport& drift) {
  for (const reqRowView row : rows) {
    if (const auto dir = judgeRow(row, completed)) drift.add(row.id, *dir);
  }
}

}  // namespace

verifyResult verify(const std::string& roadmapPath, const std::string& requirementsPath,
                    LineReader::buffer& memory) {
  roadmapResult roadmap = parseRoadmap(roadmapPath, memory);
  if (!roadmap.error.empty()) {
    return {{}, 0, "parse roadmap " + quote(roadmapPath) + ": " + roadmap.error};
  }
  requirementsResult table = parseRequirements(requirementsPath, memory);
  if (!table.error.empty()) {
    return {{}, 0, "parse requirements " + quote(requirementsPath) + ": " + table.error};
  }
  if (table.rows.empty()) return {{}, 0, "no REQ rows found in " + requirementsPath};

  const completedVersions completed(roadmap.milestones);
  driftReport drift;
  drift.reserve(table.rows.size());
  judgeRows(table.rows, completed, drift);
  const std::size_t consistent = table.rows.size() - drift.size();
  // The report holds all it needs of the rows, so the sort moves the entries
  // through the memory that held them, which costs no fresh pages.
  const reqRows::memory rowMemory = table.rows.takeMemory();
  drift.sort(rowMemory.spans());
  return {std::move(drift), consistent, {}};
}

verifyResult verify(const std::string& roadmapPath, const std::string& requirementsPath) {
  LineReader::buffer memory;
  return verify(roadmapPath, requirementsPath, memory);
}

}  // namespace plumbline
