// The drift report: the drift entries of a run, ordered by identifier, and
// the drift lines made of them.
//
// The report is kept small whatever its length: an entry is one word that
// holds the row's identifier and direction, four bytes for the identifiers of
// a real table and eight for longer ones, and a line is only ever made as it
// is written out. A row's status is "Complete" or "Pending", so the direction
// alone tells both statuses of its line: forward drift is a Pending row that
// should be Complete, reverse drift a Complete row that should be Pending.
// The report knows nothing of how a row is judged.
#ifndef PLUMBLINE_REPORT_H_
#define PLUMBLINE_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output.h"
#include "packed_id.h"

namespace plumbline {

enum class driftDirection : std::uint8_t { forward, reverse };

// One disagreement: a row's identifier and its direction, in one word.
//
// - Bit 0, the direction: 1 for reverse.
// - Bits 63 to 1, the identifier: an identifier that packId packs is held as
//   packId gives it (bit 63 clear, the case of REQ in bits 62 to 60, the
//   digits in the nibbles below), so that comparing the words compares the
//   identifiers' bytes, and sorting them by bits 63 to 1 orders the report.
//   Any other identifier is kept whole in the report; bit 63 is then set and
//   bits 62 to 1 hold its number there.
struct driftEntry {
  static constexpr std::uint64_t kKept = kNotPacked;
  static constexpr std::uint64_t kReverse = 1;
  std::uint64_t bits = 0;

  driftDirection dir() const {
    return (bits & kReverse) != 0 ? driftDirection::reverse : driftDirection::forward;
  }
  bool packed() const { return (bits & kKept) == 0; }
};

// The drift entries of a run and, for those whose identifier is not packed,
// the identifiers' bytes.
class driftReport {
 public:
  static constexpr std::size_t kNarrowDigits = 7;         // see narrow_ below
  static constexpr std::size_t kHeapNarrowWords = 16384;  // more narrow: a mapping
  driftReport() = default;
  driftReport(driftReport&& other) noexcept { swap(other); }
  ~driftReport();

  // Adds the entry of a row with identifier `id`, after those added before.
  void add(std::string_view id, driftDirection dir);
  // The same for an `id` known to be REQ- in some letter case and one or more
  // ASCII digits, as every identifier the row scan gives is; packed without
  // checking it again (packRowId).
  void addRowId(std::string_view id, driftDirection dir);

  // Orders the entries by identifier in ascending order of its bytes,
  // compared as unsigned values, a prefix first; entries with the same
  // identifier keep the order in which they were added.
  void sort();

  std::size_t size() const { return wide_ ? entries_.size() : narrowSize_; }
  bool empty() const { return size() == 0; }
  driftDirection direction(std::size_t i) const { return entry(i).dir(); }

  // The identifier of entry i: unpacked into `scratch`, or a view of the
  // report's own bytes, valid as long as the report.
  using idScratch = char[kUnpackBytes];
  std::string_view id(std::size_t i, idScratch& scratch) const;

  // The narrow words (bits 62 to 31 and 0 of the entries'); none if wide.
  std::span<const std::uint32_t> narrowWords() const { return {narrow_, narrowSize_}; }

 private:
  // While every identifier added is packed with at most kNarrowDigits
  // digits, the bits of its word are 0 but for bits 62 to 32 and the
  // direction, and entry i is kept narrow, in half the memory, as the 32-bit
  // word narrow_[i]: those bits above the direction. The first entry that
  // does not fit makes the report wide for good: every entry then has its
  // whole word in entries_.
  static constexpr int kNarrowShift = 31;  // from a word's bits to its narrow word's
  static std::uint32_t narrowed(std::uint64_t bits) {
    return static_cast<std::uint32_t>(bits >> kNarrowShift | (bits & driftEntry::kReverse));
  }
  static driftEntry widened(std::uint32_t word) {
    return {std::uint64_t{word >> 1} << (kNarrowShift + 1) | (word & driftEntry::kReverse)};
  }
  void widen();
  void swap(driftReport& other) noexcept;
  void pushNarrow(std::uint32_t word) {
    if (narrowSize_ == narrowRoom_) growNarrow(narrowSize_ + 1);
    narrow_[narrowSize_++] = word;
  }
  void growNarrow(std::size_t words);
  void sortByIdBytes();
  void addPacked(std::string_view id, std::uint64_t bits, driftDirection dir);
  void addOther(std::string_view id, std::uint64_t reverse);
  void addWide(std::string_view id, std::uint64_t bits, std::uint64_t reverse);

  std::string_view idOf(driftEntry entry, idScratch& scratch) const;
  driftEntry entry(std::size_t i) const {
    return wide_ ? driftEntry{entries_[i]} : widened(narrow_[i]);
  }

  bool wide_ = false;
  // How many sizes of a row's identifier, from eight bytes (four digits) up,
  // keep the report narrow: none once it is wide. One test of the size then
  // stands for both.
  std::size_t rowNarrowSizes_ = kNarrowDigits - 3;
  std::vector<std::uint32_t> few_;  // the narrow words while few, else a mapping
  std::uint32_t* narrow_ = nullptr;
  std::size_t narrowSize_ = 0;
  std::size_t narrowRoom_ = 0;          // words that may be written from narrow_ on
  std::size_t narrowMapped_ = 0;        // bytes mapped at narrow_
  std::vector<std::uint64_t> entries_;  // driftEntry::bits
  std::string keptIds_;                 // identifiers that are not packed, back to back
  std::vector<std::size_t> keptEnds_;   // where each of them ends in keptIds_
};

// A drift line without its indent and line feed, appended to `out` (a
// std::string or a bufferedOutput): "ID: status=Pending, expected=Complete
// (direction=forward)" or "ID: status=Complete, expected=Pending (milestone
// not COMPLETE in ROADMAP) (direction=reverse)". The one place its text is
// written; the report indents it by two spaces.
template <class Output>
constexpr void appendDriftLine(Output& out, std::string_view id, driftDirection dir) {
  out.append(id);
  if (dir == driftDirection::forward) {
    out.append(std::string_view(": status=Pending, expected=Complete (direction=forward)"));
  } else {
    out.append(
        std::string_view(": status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
                         "(direction=reverse)"));
  }
}

// Every drift line of the report in order, each indented by two spaces and
// followed by a line feed.
void writeDriftLines(const driftReport& report, bufferedOutput& out);

// In the header, so that a loop that adds the entries of many rows needs no
// call for each one. The common case, an identifier that keeps the report
// narrow, is kept apart from the rest, which is rare and out of line. For the
// same reason no running record of the words' bits is kept: the sort finds
// the bits that vary for itself, in one pass.
inline void driftReport::add(std::string_view id, driftDirection dir) {
  addPacked(id, packId(id), dir);
}

inline void driftReport::addRowId(std::string_view id, driftDirection dir) {
  const std::uint64_t reverse = dir == driftDirection::reverse ? driftEntry::kReverse : 0;
  if (id.size() - 8 >= rowNarrowSizes_) return addOther(id, reverse);
  static_assert(kNarrowShift == 31 && kNarrowDigits == 7);  // packTopOfRowId's bits
  pushNarrow(packTopOfRowId(id) | static_cast<std::uint32_t>(reverse));
}

inline void driftReport::addPacked(std::string_view id, std::uint64_t bits, driftDirection dir) {
  const std::uint64_t reverse = dir == driftDirection::reverse ? driftEntry::kReverse : 0;
  constexpr std::uint64_t kBelowNarrow = (std::uint64_t{1} << (kNarrowShift + 1)) - 1;
  if (!wide_ && (bits & (kNotPacked | kBelowNarrow)) == 0) {
    pushNarrow(narrowed(bits | reverse));
    return;
  }
  addWide(id, bits, reverse);
}

}  // namespace plumbline

#endif  // PLUMBLINE_REPORT_H_
