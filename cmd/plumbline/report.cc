#include "report.h"

#include <algorithm>

#include "word_sort.h"

namespace plumbline {

[[gnu::noinline]] void driftReport::addOther(std::string_view id, std::uint64_t reverse) {
  addPacked(id, packRowId(id), reverse != 0 ? driftDirection::reverse : driftDirection::forward);
}

[[gnu::noinline]] void driftReport::widen() {
  entries_.reserve(narrow_.size() + 1);
  for (const std::uint32_t word : narrow_) entries_.push_back(widened(word).bits);
  narrow_ = {};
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
    stableSortFromBit(narrow_, 1);
  } else {
    stableSortFromBit(entries_, 1);
  }
}

// Each identifier is unpacked a line ahead, into the other of two scratches:
// read back at once, its bytes would still be on their way from the stores
// that wrote them, and a load that spans two stores waits for both.
void writeDriftLines(const driftReport& report, bufferedOutput& out) {
  driftReport::idScratch scratch[2];
  bufferedOutput::appender lines(out);
  const std::size_t n = report.size();
  std::string_view next = n == 0 ? std::string_view() : report.id(0, scratch[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view id = next;
    if (i + 1 < n) next = report.id(i + 1, scratch[(i + 1) % 2]);
    lines.append("  ");
    appendDriftLine(lines, id, report.direction(i));
    lines.append("\n");
  }
}

}  // namespace plumbline
