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

// The last `digits` (1 to 8) of the eight bytes at `at` as nibbles, each its
// value plus one, the last digit in the lowest four bits; or nothing unless
// they are all digits. Eight bytes at once: the other bytes are made '0', so
// that none of them can borrow from a digit, and then a byte is a digit
// exactly when neither adding 0x46 nor subtracting 0x30 sets its high bit
// (a byte of 0xBA or more, whose sum carries out, has it set by the
// subtraction).
std::optional<std::uint64_t> lastDigitNibbles(const char* at, std::size_t digits) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t mask = ~std::uint64_t{0} << (8 * (8 - digits));
  const std::uint64_t word = (loadLowFirst(at) & mask) | ('0' * kOnes & ~mask);
  if (((word + 0x46 * kOnes) | (word - '0' * kOnes)) & 0x80 * kOnes) return std::nullopt;
  // The last digit into the lowest byte, then each byte into a nibble.
  std::uint64_t x = __builtin_bswap64((word - ('0' - 1) * kOnes) & mask);
  x = (x | x >> 4) & 0x00FF00FF00FF00FF;
  x = (x | x >> 8) & 0x0000FFFF0000FFFF;
  return (x | x >> 16) & 0xFFFFFFFF;
}

// The word of an identifier that can be packed, without its direction, or
// nothing. An identifier of four to eight digits, the most common, has them
// checked and packed all at once; others a digit at a time.
std::optional<std::uint64_t> packId(std::string_view id) {
  if (id.size() < 4 || id.size() > driftEntry::kMaxPackedIdBytes) return std::nullopt;
  // REQ- in any letter case: the only bytes that setting the bit of lower
  // case (0x20) turns into r, e and q are R, r, E, e, Q and q, and '-' has
  // the bit already. Its bits are those of case, upper first.
  std::uint32_t prefix = 0;
  for (std::size_t i = 0; i < 4; ++i)
    prefix |= std::uint32_t{static_cast<unsigned char>(id[i])} << (8 * i);
  if ((prefix | 0x00202020) != ('r' | 'e' << 8 | 'q' << 16 | '-' << 24)) return std::nullopt;
  std::uint64_t bits = (prefix >> 3 & 4) | (prefix >> 12 & 2) | (prefix >> 21 & 1);
  const std::size_t digits = id.size() - 4;
  const auto withDigits = digits >= 4 && digits <= 8
                              ? lastDigitNibbles(id.data() + id.size() - 8, digits)
                              : appendDigitNibbles(0, id.substr(4));
  if (!withDigits) return std::nullopt;
  bits = bits << (4 * digits) | *withDigits;
  return bits << (4 * (driftEntry::kMaxPackedIdBytes - id.size()) + 4);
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
// bytes at once, without a loop.
constexpr std::size_t kUnpackBytes = 4 + 16;
std::size_t unpackId(std::uint64_t bits, char* out) {
  static constexpr char kPrefixes[8][4] = {
      {'R', 'E', 'Q', '-'}, {'R', 'E', 'q', '-'}, {'R', 'e', 'Q', '-'}, {'R', 'e', 'q', '-'},
      {'r', 'E', 'Q', '-'}, {'r', 'E', 'q', '-'}, {'r', 'e', 'Q', '-'}, {'r', 'e', 'q', '-'}};
  std::memcpy(out, kPrefixes[bits >> 60 & 7], 4);
  // The 14 digit nibbles, 0 after the last, and two more of 0.
  const std::uint64_t nibbles = (bits >> 4 & ((std::uint64_t{1} << 56) - 1)) << 8;
  const std::uint64_t first = digitBytes(nibbles >> 32);
  const std::uint64_t second = digitBytes(nibbles);
  std::memcpy(out + 4, &first, sizeof(first));
  std::memcpy(out + 12, &second, sizeof(second));
  const std::size_t digits = nibbles == 0 ? 0 : 16 - std::countr_zero(nibbles) / 4;
  return 4 + digits;
}
static_assert(kUnpackBytes <= sizeof(driftReport::idScratch));

// Gives back the wide radix sort's second array, of `n` entries, which is
// never zeroed: every element is written before it is read.
struct spareDeleter {
  std::size_t n;
  void operator()(driftEntry* p) const { largeArrayAllocator<driftEntry>().deallocate(p, n); }
};

// A stable least significant digit first radix sort of the `n` words at
// `words` by their `width` bits from bit `low` up, through `spare`, which has
// room for as many: one pass a digit of up to 11 bits, from one array into the
// other and back, each pass a scatter after one count for all of them.
template <class Word>
void radixSort(Word* words, Word* spare, std::size_t n, int low, int width) {
  constexpr int kMaxDigitBits = 11;
  const int passes = (width + kMaxDigitBits - 1) / kMaxDigitBits;
  const int digitBits = (width + passes - 1) / passes;
  const Word digitMask = static_cast<Word>((Word{1} << digitBits) - 1);
  auto digit = [&](Word w, int pass) {
    return static_cast<std::size_t>(w >> (low + pass * digitBits) & digitMask);
  };
  const std::size_t buckets = std::size_t{1} << digitBits;
  std::vector<std::size_t> counts(static_cast<std::size_t>(passes) * buckets);
  for (std::size_t i = 0; i < n; ++i) {
    for (int pass = 0; pass < passes; ++pass) ++counts[pass * buckets + digit(words[i], pass)];
  }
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
  if (from != words) std::copy(from, from + n, words);
}

// The word without its direction: what the packed entries are ordered by.
std::uint64_t sortKey(driftEntry entry) { return entry.bits & ~driftEntry::kReverse; }

}  // namespace

void driftReport::add(std::string_view id, driftDirection dir) {
  const std::uint64_t reverse = dir == driftDirection::reverse ? driftEntry::kReverse : 0;
  if (const auto bits = packId(id)) {
    if (entries_.empty()) firstBits_ = *bits;
    varyingBits_ |= *bits ^ firstBits_;
    entries_.push_back({*bits | reverse});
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

// With packed identifiers only, the words are ordered as numbers, by radix
// sort on only the bits in which they differ (add() gathers them). With the
// identifiers of a real table, REQ- in two letter cases and up to seven
// digits, those are 31 bits, so the words are made narrow first, 32 bits each
// in the front half of their own memory, and sorted through the back half, so
// that the sort needs no memory beyond the entries' and moves half the bytes.
// Otherwise they are sorted as they stand through a second array, or, with an
// identifier kept whole among them, by a merge sort that compares the
// identifiers' bytes.
void driftReport::sort() {
  if (!keptEnds_.empty()) {
    std::stable_sort(entries_.begin(), entries_.end(), [this](driftEntry a, driftEntry b) {
      if (a.packed() && b.packed()) return sortKey(a) < sortKey(b);
      idScratch sa, sb;
      return idOf(a, sa) < idOf(b, sb);
    });
    return;
  }
  const std::uint64_t varying = varyingBits_ & ~driftEntry::kReverse;
  if (varying == 0) return;  // all the same identifier: in order already
  const int low = std::countr_zero(varying);
  const int width = 64 - std::countl_zero(varying) - low;
  if (width <= 31) {
    sortNarrow(low, width);
  } else {
    sortWide(low, width);
  }
}

void driftReport::sortNarrow(int low, int width) {
  const std::uint64_t span = ((std::uint64_t{1} << width) - 1) << low;
  const std::size_t n = entries_.size();
  auto* words = reinterpret_cast<char*>(entries_.data());
  for (std::size_t i = 0; i < n; ++i) {
    // Word i goes where entry i/2 was, which has been read by then.
    const std::uint64_t bits = entries_[i].bits;
    const auto word = static_cast<std::uint32_t>((bits & span) >> low << 1 | (bits & 1));
    std::memcpy(words + i * sizeof(word), &word, sizeof(word));
  }
  // The span holds every varying bit: all others are those of the first.
  narrow_ = true;
  narrowLow_ = low;
  narrowBase_ = firstBits_ & ~span;
  // Through std::uint32_t pointers into the entries' bytes: the sort reads and
  // writes only words that it, or the loop above, wrote as such.
  auto* front = reinterpret_cast<std::uint32_t*>(words);
  radixSort(front, front + n, n, 1, width);
}

void driftReport::sortWide(int low, int width) {
  const std::size_t n = entries_.size();
  const std::unique_ptr<driftEntry, spareDeleter> spare(
      largeArrayAllocator<driftEntry>().allocate(n), {n});
  static_assert(sizeof(driftEntry) == sizeof(std::uint64_t));
  radixSort(reinterpret_cast<std::uint64_t*>(entries_.data()),
            reinterpret_cast<std::uint64_t*>(spare.get()), n, low, width);
}

namespace {

constexpr char kForwardTail[] = ": status=Pending, expected=Complete (direction=forward)";
constexpr char kReverseTail[] =
    ": status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) (direction=reverse)";
static_assert(2 + std::max(driftEntry::kMaxPackedIdBytes + sizeof(kReverseTail) - 1,
                           kUnpackBytes) <=
              driftReport::kMaxPackedLineBytes);

// What follows the identifier in a drift line.
std::string_view driftLineTail(driftDirection dir) {
  return dir == driftDirection::forward ? kForwardTail : kReverseTail;
}

}  // namespace

// The tails are copied with their sizes known here, which the compiler turns
// into a few wide moves instead of a call.
std::size_t driftReport::writePackedLine(std::size_t i, char* out) const {
  const driftEntry e = entry(i);
  out[0] = ' ';
  out[1] = ' ';
  std::size_t n = 2 + unpackId(e.bits, out + 2);
  if (e.dir() == driftDirection::forward) {
    std::memcpy(out + n, kForwardTail, sizeof(kForwardTail) - 1);
    return n + sizeof(kForwardTail) - 1;
  }
  std::memcpy(out + n, kReverseTail, sizeof(kReverseTail) - 1);
  return n + sizeof(kReverseTail) - 1;
}

std::string driftLine(const driftReport& report, std::size_t i) {
  driftReport::idScratch scratch;
  std::string line = "  ";
  line += report.id(i, scratch);
  line += driftLineTail(report.direction(i));
  return line;
}

verifyResult verify(const std::string& roadmapPath, const std::string& requirementsPath) {
  // One buffer for both documents, which are read one after the other.
  LineReader::buffer memory;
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
  for (const reqRowView row : table.rows) {
    if (const auto dir = judgeRow(row, completed)) drift.add(row.id, *dir);
  }
  const std::size_t consistent = table.rows.size() - drift.size();
  // The report holds all it needs of the rows, so their memory goes back
  // before the sort takes its own.
  table.rows = reqRows();
  drift.sort();
  return {std::move(drift), consistent, {}};
}

}  // namespace plumbline
