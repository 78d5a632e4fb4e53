// The drift check: the requirement rows held against the roadmap.
//
// A row names a completed milestone when one of its milestone versions is in
// the set. Forward drift: it names one but its status is not "Complete".
// Reverse drift: its status is "Complete" but it names none. Every other row
// is consistent, so a row yields at most one entry.
#ifndef PLUMBLINE_DRIFT_H_
#define PLUMBLINE_DRIFT_H_

#include <re2/re2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace plumbline {

extern const RE2 phaseTokenRe;

struct driftEntry {
  std::string id;
  std::string current;  // the row's status
  std::string want;     // the status the roadmap calls for
  std::string dir;      // "forward" or "reverse"
};

// The next milestone version token in `phase` at or after offset `from`, as
// the successive matches of phaseTokenRe find them (v0. and all the digits
// that follow), with `from` moved past it; empty, with `from` at the end, when
// there is none. A scan by hand: it finds the same tokens as
// reqRow::milestoneVersions() without RE2's cost for each one.
std::string_view nextMilestoneVersion(std::string_view phase, std::size_t& from);

// The entry a row yields, or nothing when it agrees with the roadmap.
std::optional<driftEntry> judgeRow(const reqRowView& row, const completedMilestones& completed);

// The entries sorted by id in ascending order of their bytes (entries with the
// same id keep their order), each formatted as
// "  ID: status=CURRENT, expected=WANT (direction=DIR)" without a line feed.
std::vector<std::string> driftLines(std::vector<driftEntry> entries);

struct verifyResult {
  std::vector<std::string> driftLines;
  std::size_t consistent = 0;  // rows minus drift entries
  std::string error;           // empty on success
};

// Reads the roadmap, then the requirements table, and judges every row. Stops
// at the first failure, so a roadmap that cannot be read means the table is
// never opened; an error comes in the context of its document:
// parse roadmap "PATH": ..., parse requirements "PATH": ..., or
// no REQ rows found in PATH for a table without rows.
verifyResult verify(const std::string& roadmapPath, const std::string& requirementsPath);

}  // namespace plumbline

#endif  // PLUMBLINE_DRIFT_H_
