// The requirements table reader: the requirement rows of the table, in order.
//
// A line is a requirement row when it matches reqRowRe; row_scan.h says what
// that takes and checks it. Such a line counts wherever it stands; every
// other line is skipped.
#ifndef PLUMBLINE_REQUIREMENTS_H_
#define PLUMBLINE_REQUIREMENTS_H_

#include <string>
#include <string_view>

#include "line_reader.h"
#include "read_buffer.h"
#include "records.h"
#include "row_scan.h"

namespace plumbline {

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

inline bool tableReader::next(reqRowView& row) {
  std::string_view line;
  while (lines_.next(line)) {
    if (rowScan::scanRow(line, rowScan::lineFeeds::impossible, row)) return true;
  }
  return false;
}

}  // namespace plumbline

#endif  // PLUMBLINE_REQUIREMENTS_H_
