// The drift check: the requirement rows held against the roadmap.
//
// A row names a completed milestone when one of its milestone versions is in
// the set. Forward drift: it names one but its status is not "Complete".
// Reverse drift: its status is "Complete" but it names none. Every other row
// is consistent, so a row yields at most one entry.
//
// The report is kept small whatever its length: an entry is one word that
// holds the row's identifier and direction, four bytes for the identifiers of
// a real table and eight for longer ones, and a line is only ever made as it
// is written out. A row's status is "Complete" or "Pending", so the direction
// alone tells both statuses of its line: forward drift is a Pending row that
// should be Complete, reverse drift a Complete row that should be Pending.
#ifndef PLUMBLINE_DRIFT_H_
#define PLUMBLINE_DRIFT_H_

#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.h"
#include "records.h"

namespace plumbline {

extern const RE2 phaseTokenRe;

enum class driftDirection : std::uint8_t { forward, reverse };

// One disagreement: a row's identifier and its direction, in one word.
//
// An identifier as the requirements reader gives it, REQ- in any letter case
// and at most kPackedDigits digits, is packed into the word itself, so that
// comparing the words compares the identifiers' bytes: bit 63 is 0; bits 62
// to 60 the case of R, E and Q (1 for lower case, which sorts after upper);
// bits 59 to 4 the digits, one to each four bits from the top, each as its
// value plus one and 0 after the last, so that a prefix sorts first. Any other
// identifier is kept whole in the report, and the word then holds bit 63 set
// and its number there in bits 62 to 1. Bit 0 is the direction, 1 for reverse.
struct driftEntry {
  static constexpr std::size_t kPackedDigits = 14;
  static constexpr std::size_t kMaxPackedIdBytes = 4 + kPackedDigits;
  static constexpr std::uint64_t kKept = std::uint64_t{1} << 63;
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
  // Room for `n` entries, reserved but not touched.
  void reserve(std::size_t n);

  // Adds the entry of a row with identifier `id`, after those added before.
  void add(std::string_view id, driftDirection dir);

  // Orders the entries by identifier in ascending order of its bytes,
  // compared as unsigned values, a prefix first; entries with the same
  // identifier keep the order in which they were added. The sort moves them
  // through `room`, memory that nobody reads any more, where it is enough,
  // and through fresh memory where it is not.
  void sort(std::span<const std::span<char>> room = {});

  std::size_t size() const { return wide_ ? entries_.size() : narrow_.size(); }
  bool empty() const { return size() == 0; }
  driftDirection direction(std::size_t i) const { return entry(i).dir(); }

  // The identifier of entry i: unpacked into `scratch`, or a view of the
  // report's own bytes, valid as long as the report. The scratch has room to
  // spare, which unpacking uses to write whole words.
  using idScratch = char[driftEntry::kMaxPackedIdBytes + 8];
  std::string_view id(std::size_t i, idScratch& scratch) const;

  // Whether the identifier of entry i is packed. The drift lines of packed
  // entries from entry i on, each as driftLine() makes it and a line feed,
  // are written straight to `out` by writePackedLines, as long as there is
  // room for kMaxPackedLineBytes more before `end`: it stops before the first
  // entry that is not packed, with i moved past the lines it wrote, and
  // returns the end of what it wrote.
  static constexpr std::size_t kMaxPackedLineBytes = 128;
  bool packed(std::size_t i) const { return entry(i).packed(); }
  char* writePackedLines(std::size_t& i, char* out, const char* end) const;

 private:
  // While every identifier added is packed with at most kNarrowDigits
  // digits, the bits of its word are 0 but for bits 62 to 32 and the
  // direction, and entry i is kept narrow, as the 32-bit word narrow_[i]:
  // those bits above the direction. The first entry that does not fit makes
  // the report wide for good: every entry then has its whole word in entries_.
  static constexpr std::size_t kNarrowDigits = 7;
  static constexpr int kNarrowShift = 31;  // from a word's bits to its narrow word's
  static std::uint32_t narrowed(std::uint64_t bits) {
    return static_cast<std::uint32_t>(bits >> kNarrowShift | (bits & driftEntry::kReverse));
  }
  static driftEntry widened(std::uint32_t word) {
    return {std::uint64_t{word >> 1} << (kNarrowShift + 1) | (word & driftEntry::kReverse)};
  }
  void widen();
  void addWide(std::string_view id, std::uint64_t bits, std::uint64_t reverse);

  std::string_view idOf(driftEntry entry, idScratch& scratch) const;
  driftEntry entry(std::size_t i) const { return wide_ ? entries_[i] : widened(narrow_[i]); }
  void sortNarrow(std::span<const std::span<char>> room);
  void sortWide(std::span<const std::span<char>> room);

  bool wide_ = false;
  std::vector<std::uint32_t, largeArrayAllocator<std::uint32_t>> narrow_;
  std::vector<driftEntry, largeArrayAllocator<driftEntry>> entries_;
  std::string keptIds_;                // identifiers that are not packed, back to back
  std::vector<std::size_t> keptEnds_;  // where each of them ends in keptIds_
};

// Drift line i as one text, without a line feed: "  ID: status=Pending,
// expected=Complete (direction=forward)" or "  ID: status=Complete,
// expected=Pending (milestone not COMPLETE in ROADMAP) (direction=reverse)".
std::string driftLine(const driftReport& report, std::size_t i);

// The next milestone version token in `phase` at or after offset `from`, as
// the successive matches of phaseTokenRe find them (v0. and all the digits
// that follow), with `from` moved past it; empty, with `from` at the end, when
// there is none. A scan by hand: it finds the same tokens as
// reqRow::milestoneVersions() without RE2's cost for each one.
std::string_view nextMilestoneVersion(std::string_view phase, std::size_t& from);

// The completed milestones as the judging of many rows asks for them. A
// version token with up to 15 digits is looked up as one word among the
// sorted words of the completed versions, each digit in four bits as its value
// plus one, so that no string is made or hashed for it; a longer one in the
// set itself, which must outlive this.
class completedVersions {
 public:
  explicit completedVersions(const completedMilestones& completed);

  // Whether `version`, a token as nextMilestoneVersion() gives it, is one of
  // the completed milestones.
  bool contains(std::string_view version) const;

 private:
  const completedMilestones& all_;
  std::vector<std::uint64_t> words_;  // sorted
};

// The direction in which a row drifts, or nothing when it agrees with the
// roadmap. Its status must be "Complete" or "Pending".
std::optional<driftDirection> judgeRow(const reqRowView& row, const completedVersions& completed);
std::optional<driftDirection> judgeRow(const reqRowView& row, const completedMilestones& completed);

struct verifyResult {
  driftReport drift;           // sorted
  std::size_t consistent = 0;  // rows minus drift entries
  std::string error;           // empty on success
};

// Reads the roadmap, then the requirements table, and judges every row. Stops
// at the first failure, so a roadmap that cannot be read means the table is
// never opened; an error comes in the context of its document:
// parse roadmap "PATH": ..., parse requirements "PATH": ..., or
// no REQ rows found in PATH for a table without rows.
// Both documents are read through `memory`, one after the other, which the
// caller may then use for the report; or through memory of verify's own.
verifyResult verify(const std::string& roadmapPath, const std::string& requirementsPath,
                    LineReader::buffer& memory);
verifyResult verify(const std::string& roadmapPath, const std::string& requirementsPath);

}  // namespace plumbline

#endif  // PLUMBLINE_DRIFT_H_
