#include "report.h"

#include <algorithm>

#include "wide_stores.h"
#include "word_sort.h"

namespace plumbline {

[[gnu::noinline]] void driftReport::addOther(std::string_view id, std::uint64_t reverse) {
  addPacked(id, packRowId(id), reverse != 0 ? driftDirection::reverse : driftDirection::forward);
}

[[gnu::noinline]] void driftReport::widen() {
  // The room reserved for narrow entries is the room wanted for wide ones.
  entries_.reserve(std::max(narrow_.capacity(), narrow_.size() + 1));
  for (const std::uint32_t word : narrow_) entries_.push_back(widened(word));
  narrow_ = growingArray<std::uint32_t>();
  wide_ = true;
  rowNarrowSizes_ = 0;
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

static_assert(kUnpackBytes <= sizeof(driftReport::idScratch));

std::string_view driftReport::idOf(driftEntry entry, idScratch& scratch) const {
  if (entry.packed()) return {scratch, unpackId(entry.bits, scratch)};
  const std::size_t n = static_cast<std::size_t>((entry.bits & ~driftEntry::kKept) >> 1);
  const std::size_t begin = n == 0 ? 0 : keptEnds_[n - 1];
  return std::string_view(keptIds_).substr(begin, keptEnds_[n] - begin);
}

std::string_view driftReport::id(std::size_t i, idScratch& scratch) const {
  return idOf(entry(i), scratch);
}

// A merge sort of the entries by the bytes of their identifiers, the packed
// ones unpacked once beforehand. What all identifiers share at their start
// decides nothing, and the eight bytes after it, read as one number (0 past
// an identifier's end), decide most comparisons; only where those are equal
// are the identifiers' bytes from there on compared.
void driftReport::sortByIdBytes() {
  const std::size_t n = entries_.size();
  std::size_t packedCount = 0;
  for (const driftEntry entry : entries_) packedCount += entry.packed();
  std::vector<char> unpacked(packedCount * sizeof(idScratch));
  std::vector<std::string_view> ids(n);
  for (std::size_t i = 0, used = 0; i < n; ++i) {
    if (entries_[i].packed()) {
      char* const at = unpacked.data() + used;
      ids[i] = {at, unpackId(entries_[i].bits, at)};
      used += sizeof(idScratch);
    } else {
      idScratch unused;
      ids[i] = idOf(entries_[i], unused);
    }
  }
  std::size_t shared = ids[0].size();
  for (const std::string_view id : ids) {
    std::size_t k = 0;
    while (k < shared && k < id.size() && id[k] == ids[0][k]) ++k;
    shared = k;
  }
  struct keyed {
    std::uint64_t key;
    std::size_t index;
  };
  std::vector<keyed> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t key = 0;
    for (std::size_t k = shared; k < shared + 8; ++k) {
      key = key << 8 | (k < ids[i].size() ? static_cast<unsigned char>(ids[i][k]) : 0);
    }
    order[i] = {key, i};
  }
  std::stable_sort(order.begin(), order.end(), [&](const keyed& a, const keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    return ids[a.index].substr(shared) < ids[b.index].substr(shared);
  });
  std::vector<driftEntry, largeArrayAllocator<driftEntry>> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = entries_[order[i].index];
  entries_ = std::move(sorted);
}

// With packed identifiers only, the words are ordered as numbers, by their
// bits above the direction: as narrow words where they all are, otherwise as
// they stand. With an identifier kept whole among them, by their bytes
// (sortByIdBytes).
void driftReport::sort(std::span<const std::span<char>> room) {
  if (!keptEnds_.empty()) {
    sortByIdBytes();
    return;
  }
  if (!wide_) {
    stableSortFromBit(std::span(narrow_.data(), narrow_.size()), 1, room);
    return;
  }
  static_assert(sizeof(driftEntry) == sizeof(std::uint64_t));
  auto* words = reinterpret_cast<std::uint64_t*>(entries_.data());
  stableSortFromBit(std::span(words, entries_.size()), 1, room);
}

namespace {

constexpr char kForwardTail[] = ": status=Pending, expected=Complete (direction=forward)";
constexpr char kReverseTail[] =
    ": status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) (direction=reverse)";

// The tail of each direction and its line feed, indexed by the direction bit,
// padded to one size: a line's tail is copied whole, without a branch on its
// direction, which sorted lines take in no order a processor could guess.
// The two spaces that begin the next line follow the line feed, so that a
// line written after another needs no store of its own for them; `size`
// counts up to the line feed. A power of two in size, so that finding a
// direction's tail is one shift.
struct alignas(128) lineTail {
  char bytes[96];
  std::size_t size;
};
constexpr lineTail withLineFeed(std::string_view tail) {
  lineTail padded{};
  for (std::size_t i = 0; i < tail.size(); ++i) padded.bytes[i] = tail[i];
  padded.bytes[tail.size()] = '\n';
  padded.bytes[tail.size() + 1] = ' ';
  padded.bytes[tail.size() + 2] = ' ';
  padded.size = tail.size() + 1;
  return padded;
}
constexpr lineTail kLineTails[2] = {withLineFeed(kForwardTail), withLineFeed(kReverseTail)};
static_assert(sizeof(kReverseTail) + 2 <= sizeof(lineTail::bytes));
static_assert(2 + std::max(kMaxPackedIdBytes + sizeof(lineTail::bytes), kUnpackBytes) <=
              driftReport::kMaxPackedLineBytes);

// Completes the line at `out`, which begins with its two spaces, whose
// identifier, `idBytes` long, is written after them: the tail of its
// direction and the line feed, and the next line's two spaces after the end,
// which it returns.
char* afterId(char* out, std::size_t idBytes, std::uint64_t reverse) {
  out += 2 + idBytes;
  const lineTail& tail = kLineTails[reverse];
  static_assert(sizeof(tail.bytes) == 3 * 32);
  copy32(out, tail.bytes);
  copy32(out + 32, tail.bytes + 32);
  copy32(out + 64, tail.bytes + 64);
  return out + tail.size;
}

// Writes the line of the packed entry `bits` and its line feed to `out`,
// whose first two bytes are the line's spaces already; returns the end of it.
char* writePackedLine(std::uint64_t bits, char* out) {
  return afterId(out, unpackId(bits, out + 2), bits & driftEntry::kReverse);
}

// The same for the narrow entry `word`: bits 31 to 1 of a narrow word are
// bits 62 to 32 of its entry's.
char* writeNarrowLine(std::uint32_t word, char* out) {
  return afterId(out, unpackTopOfId(word, out + 2), word & driftEntry::kReverse);
}

// The lines of the `n` narrow entries at `words`, from `out` on, which
// begins with the first line's spaces; returns the end of the last. Kept in
// two copies, one of them for processors that store 32 bytes at a time.
[[gnu::always_inline]] inline char* writeNarrowLines(const std::uint32_t* words, std::size_t n,
                                                     char* out) {
  for (std::size_t k = 0; k < n; ++k) out = writeNarrowLine(words[k], out);
  return out;
}
PLUMBLINE_WIDE_STORES char* writeNarrowLinesWide(const std::uint32_t* words, std::size_t n,
                                                 char* out) {
  return writeNarrowLines(words, n, out);
}
char* writeNarrowLinesAnywhere(const std::uint32_t* words, std::size_t n, char* out) {
  return writeNarrowLines(words, n, out);
}

}  // namespace

// The loops keep the position and the entries in locals: a store through
// `out` may alias anything, and would otherwise make them be read back from
// memory after every line.
char* driftReport::writePackedLines(std::size_t& i, char* out, const char* end) const {
  std::size_t at = i;
  // The first line's spaces; each line writes the next one's.
  out[0] = ' ';
  out[1] = ' ';
  if (!wide_) {
    // Every entry is packed, and as many lines as there is room for at the
    // longest are written without a check between them.
    const std::uint32_t* words = narrow_.data();
    const std::size_t room = static_cast<std::size_t>(end - out) / kMaxPackedLineBytes;
    const std::size_t stop = at + std::min(narrow_.size() - at, room);
    static_assert(kNarrowDigits <= 7 && kNarrowShift == 31);
    out = wideStoresAvailable() ? writeNarrowLinesWide(words + at, stop - at, out)
                                : writeNarrowLinesAnywhere(words + at, stop - at, out);
    i = stop;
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
  appendDriftLine(line, report.id(i, scratch), report.direction(i));
  return line;
}

void writeDriftLines(const driftReport& report, bufferedOutput& out) {
  for (std::size_t i = 0; i < report.size();) {
    if (report.packed(i)) {
      char* at = out.room(driftReport::kMaxPackedLineBytes);
      out.commit(static_cast<std::size_t>(report.writePackedLines(i, at, out.end()) - at));
      continue;
    }
    // An identifier kept whole, perhaps long: its bytes as they are.
    driftReport::idScratch scratch;
    const lineTail& tail = kLineTails[report.direction(i) == driftDirection::reverse];
    out.append("  ");
    out.append(report.id(i, scratch));
    out.append({tail.bytes, tail.size});
    ++i;
  }
}

}  // namespace plumbline
