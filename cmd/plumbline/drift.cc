#include "drift.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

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

// A version that appears twice is looked up twice, which changes nothing: the
// row names a completed milestone as soon as one of its versions is found.
std::optional<driftDirection> judgeRow(const reqRowView& row,
                                       const completedMilestones& completed) {
  bool namesCompleted = false;
  std::size_t from = 0;
  std::string key;
  while (!namesCompleted) {
    const std::string_view version = nextMilestoneVersion(row.phase, from);
    if (version.empty()) break;
    key.assign(version);
    namesCompleted = completed.contains(key);
  }
  const bool isComplete =
      row.status.size() == 8 && std::memcmp(row.status.data(), "Complete", 8) == 0;
  if (namesCompleted == isComplete) return std::nullopt;
  return namesCompleted ? driftDirection::forward : driftDirection::reverse;
}

namespace {

// The word of an identifier that can be packed, without its direction, or
// nothing.
std::optional<std::uint64_t> packId(std::string_view id) {
  if (id.size() < 4 || id.size() > driftEntry::kMaxPackedIdBytes || id[3] != '-') {
    return std::nullopt;
  }
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const char upper = "REQ"[i];
    if (id[i] != upper && id[i] != (upper | 0x20)) return std::nullopt;
    bits = bits << 1 | (id[i] == upper ? 0 : 1);
  }
  for (std::size_t i = 4; i < id.size(); ++i) {
    if (!isDigit(id[i])) return std::nullopt;
    bits = bits << 4 | static_cast<std::uint64_t>(id[i] - '0' + 1);
  }
  return bits << (4 * (driftEntry::kMaxPackedIdBytes - id.size()) + 4);
}

std::size_t unpackId(std::uint64_t bits, char* out) {
  out[0] = (bits >> 62 & 1) != 0 ? 'r' : 'R';
  out[1] = (bits >> 61 & 1) != 0 ? 'e' : 'E';
  out[2] = (bits >> 60 & 1) != 0 ? 'q' : 'Q';
  out[3] = '-';
  std::size_t n = 4;
  for (int shift = 56; shift >= 4; shift -= 4) {
    const auto digit = static_cast<unsigned>(bits >> shift & 15);
    if (digit == 0) break;
    out[n++] = static_cast<char>('0' + digit - 1);
  }
  return n;
}

// Gives back the radix sort's second array, of `n` entries, which is never
// zeroed: every element is written before it is read.
struct spareDeleter {
  std::size_t n;
  void operator()(driftEntry* p) const { largeArrayAllocator<driftEntry>().deallocate(p, n); }
};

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
  return idOf(entries_[i], scratch);
}

// With packed identifiers only, the words are ordered as numbers, by a least
// significant digit first radix sort, which is stable: one pass a digit of up
// to 11 bits, from the array into a second one and back, each pass a scatter
// after one count for all of them. Only the bits in which some words differ
// are sorted on (add() gathers them): with the identifiers of a real table,
// REQ- in two letter cases and up to seven digits, those are 31 bits, so
// three passes. Otherwise a merge sort compares the identifiers' bytes.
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
  constexpr int kMaxDigitBits = 11;
  const int passes = (width + kMaxDigitBits - 1) / kMaxDigitBits;
  const int digitBits = (width + passes - 1) / passes;
  const std::uint64_t digitMask = (std::uint64_t{1} << digitBits) - 1;
  auto digit = [&](driftEntry e, int pass) {
    return static_cast<std::size_t>(e.bits >> (low + pass * digitBits) & digitMask);
  };

  const std::size_t n = entries_.size();
  const std::size_t buckets = std::size_t{1} << digitBits;
  std::vector<std::size_t> counts(static_cast<std::size_t>(passes) * buckets);
  for (const driftEntry e : entries_) {
    for (int pass = 0; pass < passes; ++pass) ++counts[pass * buckets + digit(e, pass)];
  }
  largeArrayAllocator<driftEntry> allocator;
  const std::unique_ptr<driftEntry, spareDeleter> spare(allocator.allocate(n), {n});
  driftEntry* from = entries_.data();
  driftEntry* to = spare.get();
  for (int pass = 0; pass < passes; ++pass) {
    std::size_t* count = counts.data() + pass * buckets;
    std::size_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::size_t here = count[b];
      count[b] = at;
      at += here;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const driftEntry e = from[i];
      to[count[digit(e, pass)]++] = e;
    }
    std::swap(from, to);
  }
  if (from != entries_.data()) std::copy(from, from + n, entries_.data());
}

namespace {

constexpr char kForwardTail[] = ": status=Pending, expected=Complete (direction=forward)";
constexpr char kReverseTail[] =
    ": status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) (direction=reverse)";
static_assert(2 + driftEntry::kMaxPackedIdBytes + sizeof(kReverseTail) - 1 <=
              driftReport::kMaxPackedLineBytes);

// What follows the identifier in a drift line.
std::string_view driftLineTail(driftDirection dir) {
  return dir == driftDirection::forward ? kForwardTail : kReverseTail;
}

}  // namespace

// The tails are copied with their sizes known here, which the compiler turns
// into a few wide moves instead of a call.
std::size_t driftReport::writePackedLine(std::size_t i, char* out) const {
  const driftEntry e = entries_[i];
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
  roadmapResult roadmap = parseRoadmap(roadmapPath);
  if (!roadmap.error.empty()) {
    return {{}, 0, "parse roadmap " + quote(roadmapPath) + ": " + roadmap.error};
  }
  requirementsResult table = parseRequirements(requirementsPath);
  if (!table.error.empty()) {
    return {{}, 0, "parse requirements " + quote(requirementsPath) + ": " + table.error};
  }
  if (table.rows.empty()) return {{}, 0, "no REQ rows found in " + requirementsPath};

  driftReport drift;
  drift.reserve(table.rows.size());
  for (const reqRowView row : table.rows) {
    if (const auto dir = judgeRow(row, roadmap.milestones)) drift.add(row.id, *dir);
  }
  const std::size_t consistent = table.rows.size() - drift.size();
  // The report holds all it needs of the rows, so their memory goes back
  // before the sort takes its own.
  table.rows = reqRows();
  drift.sort();
  return {std::move(drift), consistent, {}};
}

}  // namespace plumbline
