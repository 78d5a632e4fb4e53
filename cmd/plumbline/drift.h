// The drift check: the requirement rows held against the roadmap.
//
// A row names a completed milestone when one of its milestone versions is in
// the set. Forward drift: it names one but its status is not "Complete".
// Reverse drift: its status is "Complete" but it names none. Every other row
// is consistent, so a row yields at most one entry.
#ifndef PLUMBLINE_DRIFT_H_
#define PLUMBLINE_DRIFT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "read_buffer.h"
#include "records.h"
#include "report.h"

namespace plumbline {

// The next milestone version token in `phase` at or after offset `from`, as
// the successive matches of the pattern v0\.\d+ (phaseTokenRe) find them: v0.
// and all the digits that follow, so that v0.12 is one token and never v0.1.
// `from` is moved past it; the token is empty, with `from` at the end, when
// there is none. A scan by hand, which the tests hold to RE2.
std::string_view nextMilestoneVersion(std::string_view phase, std::size_t& from);

// The completed milestones as the judging of many rows asks for them. A
// version token with up to 15 digits is looked up as one word among the
// sorted words of the completed versions, its digits packed into nibbles
// (digits.h), so that no string is made or hashed for it; a longer one in a
// sorted list of such versions. The words of a roadmap's few completed milestones
// are kept in the object itself, so that a typical run takes no memory for
// them; many more go to the heap, in room that grows with their number and
// not with how often the roadmap names them.
class completedVersions {
 public:
  completedVersions() = default;
  completedVersions(const completedVersions&) = delete;  // wordsBegin_ may point into it
  completedVersions& operator=(const completedVersions&) = delete;

  // Adds a completed version, a token as nextMilestoneVersion() gives it (as
  // a roadmap heading does). Once the last is added, seal() comes before the
  // first contains().
  void add(std::string_view version);
  void seal();

  // Whether `version`, a token as nextMilestoneVersion() gives it, is one of
  // the completed milestones.
  bool contains(std::string_view version) const;

 private:
  static constexpr std::size_t kInlineWords = 16;

  std::uint64_t few_[kInlineWords];  // the first words, each once
  std::size_t fewCount_ = 0;
  std::vector<std::uint64_t> many_;  // all the words, once there are more
  std::vector<std::string> long_;    // the versions with more digits, sorted once sealed
  // Once sealed, the sorted words: few_'s or many_'s.
  const std::uint64_t* wordsBegin_ = few_;
  const std::uint64_t* wordsEnd_ = few_;
};

// The direction in which a row drifts, or nothing when it agrees with the
// roadmap. Its status must be "Complete" or "Pending".
std::optional<driftDirection> judgeRow(const reqRowView& row, const completedVersions& completed);

struct verifyResult {
  driftReport drift;           // sorted
  std::size_t consistent = 0;  // rows minus drift entries
  std::string error;           // empty on success
};

// Reads the roadmap to its end and closes it, keeping only its completed
// versions, then reads the requirements table, judging each row as it is
// read: a consistent row leaves nothing behind, a drifting one its entry in
// the report. Stops at the first failure, so a roadmap that cannot be read
// means the table is never opened, and a table that fails at any line gives
// only its error, whatever rows came before; an error comes in the context of
// its document: parse roadmap "PATH": ..., parse requirements "PATH": ...,
// or no REQ rows found in PATH for a table without rows.
// The paths' bytes are used as they are, with no terminating zero needed.
// The documents are read through `memory`, in the order read_buffer.h sets
// out; the caller may then write the report through it.
verifyResult verify(std::string_view roadmapPath, std::string_view requirementsPath,
                    readBufferSpan memory);

}  // namespace plumbline

#endif  // PLUMBLINE_DRIFT_H_
