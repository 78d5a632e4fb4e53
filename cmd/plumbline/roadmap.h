// The roadmap reader: the milestone versions that the roadmap marks COMPLETE.
//
// A line is a completed milestone heading when it matches the pattern
// ^##\s*Milestone\s+(v0\.\d+):.*—\s*\*{0,2}[^*]*\bCOMPLETE\b[^*]*\*{0,2}
// (milestoneCompleteRe, with RE2's semantics, every byte one character):
// two number signs at its very first byte, optional whitespace, the word
// Milestone, whitespace, a version v0.N directly followed by a colon, then any
// em dash after which, past optional whitespace and at most two asterisks, a
// run without asterisks holds the whole word COMPLETE. Such a line counts
// wherever it stands; every other line is ignored.
#ifndef PLUMBLINE_ROADMAP_H_
#define PLUMBLINE_ROADMAP_H_

#include <optional>
#include <string>
#include <string_view>

#include "line_reader.h"
#include "read_buffer.h"

namespace plumbline {

// The version of a completed milestone heading, or nothing for any other line.
// The pattern is checked by hand, in time linear in the line; the tests hold it
// to RE2 matching the pattern itself.
std::optional<std::string_view> matchMilestoneHeading(std::string_view line);

// The versions of the roadmap's completed milestone headings, one at a time,
// as the lines are read.
class roadmapReader {
 public:
  // Opens the roadmap at `path`, reading through `lent` (see lineReader).
  roadmapReader(std::string_view path, readBufferSpan lent) : lines_(path, lent) {}

  // Sets `version` to the version of the next completed milestone heading and
  // returns true; the view stays valid until the next call. A version that
  // several headings give comes once for each. Returns false at the end of
  // the roadmap, or on a failed open or read or an over-long line, which
  // error() then holds.
  bool next(std::string_view& version);

  // Empty unless the reading stopped with an error: the line reading's error.
  const std::string& error() const { return lines_.error(); }

 private:
  lineReader lines_;
};

}  // namespace plumbline

#endif  // PLUMBLINE_ROADMAP_H_
