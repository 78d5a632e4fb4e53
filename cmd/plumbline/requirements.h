// The requirements table reader: the requirement rows of the table, in order.
//
// A line is a requirement row when it matches reqRowRe; row_scan.h says what
// that takes and checks it. Such a line counts wherever it stands; every
// other line is skipped.
#ifndef PLUMBLINE_REQUIREMENTS_H_
#define PLUMBLINE_REQUIREMENTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.h"
#include "read_buffer.h"
#include "records.h"
#include "row_scan.h"

namespace plumbline {

// The status word in its canonical form: trimmed as by trimSpace, then the
// first byte in upper case and the rest in lower case ("cOmPlEtE" gives
// "Complete"); the empty text stays empty.
std::string normalizeStatus(std::string_view status);

// The row a line yields, or nothing when it is not a requirement row. The
// pattern is checked by hand, in one pass over the line; the tests hold it to
// RE2 matching the pattern itself.
std::optional<reqRow> matchRequirementRow(std::string_view line);

// The requirement rows of a table, one at a time, as the lines are read: a
// row is handed out as soon as its line is, and nothing of it is kept once
// the next is asked for.
class tableReader {
 public:
  // Opens the table at `path`, reading through `lent` (see lineReader).
  tableReader(std::string_view path, readBufferSpan lent) : lines_(path, lent) {}

  // Sets `row` to the next requirement row and returns true; its views stay
  // valid until the next call. Returns false at the end of the table, or on a
  // failed open or read or an over-long line, which error() then holds.
  bool next(reqRowView& row);

  // Empty unless the reading stopped with an error: the line reading's error.
  const std::string& error() const { return lines_.error(); }

 private:
  lineReader lines_;
};

struct requirementsResult {
  std::vector<reqRow> rows;  // in the order of their lines
  std::string error;         // empty on success
};

// Reads the whole table at `path` with a tableReader. A document without rows
// is no error. On a failed open or read, or an over-long line, returns no rows
// and the line reading's error unchanged.
requirementsResult parseRequirements(const std::string& path);
// The same, reading through `lent` (see lineReader).
requirementsResult parseRequirements(const std::string& path, readBufferSpan lent);

inline bool tableReader::next(reqRowView& row) {
  std::string_view line;
  while (lines_.next(line)) {
    if (rowScan::scanRow(line, rowScan::lineFeeds::impossible, row)) return true;
  }
  return false;
}

}  // namespace plumbline

#endif  // PLUMBLINE_REQUIREMENTS_H_
