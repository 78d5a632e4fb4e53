#include "report.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>

#include "word_sort.h"

namespace plumbline {

[[gnu::noinline]] void driftReport::addOther(std::string_view id, std::uint64_t reverse) {
  addPacked(id, packRowId(id), reverse != 0 ? driftDirection::reverse : driftDirection::forward);
}

driftReport::~driftReport() {
  if (narrowMapped_ != 0) munmap(narrow_, narrowMapped_);
}

void driftReport::swap(driftReport& other) noexcept {
  auto fields = [](driftReport& r) {
    return std::tie(r.wide_, r.rowNarrowSizes_, r.few_, r.narrow_, r.narrowSize_, r.narrowRoom_,
                    r.narrowMapped_, r.entries_, r.keptIds_, r.keptEnds_);
  };
  auto mine = fields(*this), theirs = fields(other);
  mine.swap(theirs);
}

// Room for `words` narrow words: in the heap while they are few (a short report
// maps nothing), then in a mapping advised to take huge pages, 1 GiB (64 MiB on
// 32 bits) halved while an address-space limit refuses it, moved when full.
[[gnu::noinline]] void driftReport::growNarrow(std::size_t words) {
  constexpr std::size_t kReserve = std::size_t{1} << (sizeof(void*) >= 8 ? 30 : 26);
  auto map = [](std::size_t bytes) {
    return mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                -1, 0);
  };
  if (narrowRoom_ < words && narrowMapped_ == 0 && words <= kHeapNarrowWords) {
    few_.resize(std::max({words, 2 * few_.size(), std::size_t{64}}));
    narrow_ = few_.data();
    narrowRoom_ = few_.size();
  }
  while (narrowRoom_ < words) {
    std::size_t bytes = narrowMapped_ == 0 ? kReserve : 2 * narrowMapped_;
    void* p = narrowMapped_ ? mremap(narrow_, narrowMapped_, bytes, MREMAP_MAYMOVE) : map(bytes);
    while (p == MAP_FAILED && narrowMapped_ == 0 && (bytes /= 2) >= 4096) p = map(bytes);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (narrowMapped_ == 0) {
      madvise(p, bytes, MADV_HUGEPAGE);  // only advice: where it is not taken, small pages do
      std::copy_n(narrow_, narrowSize_, static_cast<std::uint32_t*>(p));
    }
    narrow_ = static_cast<std::uint32_t*>(p);
    narrowMapped_ = bytes;
    narrowRoom_ = bytes / sizeof(std::uint32_t);
  }
}

[[gnu::noinline]] void driftReport::widen() {
  entries_.reserve(narrowSize_ + 1);
  for (const std::uint32_t word : narrowWords()) entries_.push_back(widened(word).bits);
  if (narrowMapped_ != 0) munmap(narrow_, narrowMapped_);
  narrowSize_ = narrowRoom_ = narrowMapped_ = 0;
  wide_ = true;
  rowNarrowSizes_ = 0;
}

[[gnu::noinline]] void driftReport::addWide(std::string_view id, std::uint64_t bits,
                                            std::uint64_t reverse) {
  if (!wide_) widen();
  if (bits != kNotPacked) {
    entries_.push_back(bits | reverse);
    return;
  }
  entries_.push_back(driftEntry::kKept | std::uint64_t{keptEnds_.size()} << 1 | reverse);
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
  if (!wide_) return {scratch, unpackTopOfId(narrow_[i], scratch)};
  return idOf(driftEntry{entries_[i]}, scratch);
}

// A sort of the entries by the bytes of their identifiers, the packed ones
// unpacked once beforehand. What all identifiers share at their start
// decides nothing, and the eight bytes after it, read as one number (0 past
// an identifier's end), decide most comparisons; only where those are equal
// are the identifiers' bytes from there on compared.
void driftReport::sortByIdBytes() {
  const std::size_t n = entries_.size();
  struct unpackedId {
    idScratch bytes;
  };
  std::vector<unpackedId> unpacked(n);
  std::vector<std::string_view> ids(n);
  for (std::size_t i = 0; i < n; ++i) ids[i] = idOf(driftEntry{entries_[i]}, unpacked[i].bytes);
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
  std::vector<std::uint64_t> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = entries_[order[i].index];
  entries_.swap(sorted);
}

// With packed identifiers only, the words are ordered as numbers, by their
// bits above the direction: as narrow words where they all are, otherwise as
// they stand. With an identifier kept whole among them, by their bytes
// (sortByIdBytes).
void driftReport::sort() {
  if (!keptEnds_.empty()) {
    sortByIdBytes();
  } else if (!wide_) {
    growNarrow(2 * narrowSize_);  // the scratch array after the words
    stableSortFromBit({narrow_, narrowSize_}, 1,
                      {narrow_ + narrowSize_, narrowRoom_ - narrowSize_});
  } else {
    stableSortFromBit(entries_, 1);
  }
}

namespace {

// What appendDriftLine writes after the identifier, for each direction,
// made from it when this is compiled and padded to one size: the writer
// copies a tail whole, without a branch on its direction, which sorted
// lines take in no order a processor could guess, nor on its length.
struct paddedTail {
  static constexpr std::size_t kBytes = 96;
  char bytes[kBytes] = {};
  std::size_t size = 0;
  constexpr void append(std::string_view text) {
    for (const char c : text) bytes[size++] = c;
  }
};
constexpr paddedTail tailOf(driftDirection dir) {
  paddedTail tail;
  appendDriftLine(tail, "", dir);
  return tail;
}
constexpr paddedTail kTails[2] = {tailOf(driftDirection::forward), tailOf(driftDirection::reverse)};
static_assert(static_cast<int>(driftDirection::reverse) == 1);

// Room for a whole line of a packed identifier, unpacked in place.
constexpr std::size_t kPackedLineBytes = 2 + kUnpackBytes + paddedTail::kBytes + 1;
static_assert(kMaxPackedIdBytes <= kUnpackBytes && kUnpackBytes == 16 + 4);

template <std::size_t kBytes>
void copyWord(char* to, const char* from) {
  char word[kBytes];
  std::memcpy(word, from, kBytes);
  std::memcpy(to, word, kBytes);
}

// A line of a packed identifier is written in place: its spaces, the
// identifier unpacked right after them, its padded tail whole over what
// unpacking wrote past its end, and its line feed, each line over what the
// one before wrote past its own.
char* writePackedLine(char* at, std::size_t idBytes, std::uint64_t reverse) {
  copyWord<2>(at, "  ");
  at += 2 + idBytes;
  const paddedTail& tail = kTails[reverse];
  for (std::size_t k = 0; k < paddedTail::kBytes; k += 16) copyWord<16>(at + k, tail.bytes + k);
  at += tail.size;
  *at++ = '\n';
  return at;
}

}  // namespace

// A narrow report's lines are written straight from its words, 32 to one
// test of the room. Any other identifier is appended with the text as
// appendDriftLine gives it.
void writeDriftLines(const driftReport& report, bufferedOutput& out) {
  bufferedOutput::appender lines(out);
  const std::span<const std::uint32_t> words = report.narrowWords();
  for (std::size_t i = 0; i < words.size();) {
    char* at = lines.room(32 * kPackedLineBytes);
    const std::size_t stop = std::min(words.size(), i + 32);
    for (; i < stop; ++i) {
      const std::uint32_t word = words[i];
      at = writePackedLine(at, unpackTopOfId(word, at + 2), word & driftEntry::kReverse);
    }
    lines.moveTo(at);
  }
  if (!words.empty()) return;
  for (std::size_t i = 0; i < report.size(); ++i) {
    char* at = lines.room(kPackedLineBytes);
    auto& scratch = *reinterpret_cast<driftReport::idScratch*>(at + 2);
    const std::string_view id = report.id(i, scratch);
    const driftDirection dir = report.direction(i);
    if (id.data() != scratch) {  // kept whole, of any length
      lines.append("  ");
      appendDriftLine(lines, id, dir);
      lines.append("\n");
      continue;
    }
    lines.moveTo(writePackedLine(at, id.size(), static_cast<std::uint64_t>(dir)));
  }
}

}  // namespace plumbline
