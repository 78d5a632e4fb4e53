// The requirements table reader: the requirement rows of the table, in order.
//
// A line is a requirement row when it matches reqRowRe: a vertical bar at its
// very first byte; a first cell holding only REQ-<digits> (any letter case)
// between optional whitespace; at least one further cell; a phase cell; and a
// last cell holding, after optional whitespace and at most two asterisks, the
// word Complete or Pending in any letter case and then any text; the closing
// bar followed by nothing but whitespace. Every vertical bar is a cell
// boundary, one after a backslash or between backticks too. Such a line counts
// wherever it stands; every other line is skipped.
#ifndef PLUMBLINE_REQUIREMENTS_H_
#define PLUMBLINE_REQUIREMENTS_H_

#include <re2/re2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.h"
#include "records.h"
#include "row_store.h"

namespace plumbline {

extern const RE2 reqRowRe;

// `text` without the white space at either end: tab, line feed, vertical tab,
// form feed, carriage return, space, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000. Trimming stops at any other
// character and at a byte that is not valid UTF-8.
std::string_view trimSpace(std::string_view text);

// The status word in its canonical form: trimmed as by trimSpace, then the
// first byte in upper case and the rest in lower case ("cOmPlEtE" gives
// "Complete"); the empty text stays empty.
std::string normalizeStatus(std::string_view status);

// The row a line yields, or nothing when it is not a requirement row. The
// pattern is checked by hand, in one pass over the line.
std::optional<reqRow> matchRequirementRow(std::string_view line);

// The same, with RE2 matching reqRowRe and capturing its groups: several times
// slower, and kept as the reference that matchRequirementRow must equal.
std::optional<reqRow> captureRequirementRow(std::string_view line);

struct requirementsResult {
  reqRows rows;
  std::string error;  // empty on success
};

// Reads the table at `path` to its end. A document without rows is no error.
// On a failed open or read, or an over-long line, returns no rows and the line
// reading's error unchanged.
requirementsResult parseRequirements(const std::string& path);
// The same, reading through `lent` (see LineReader::buffer).
requirementsResult parseRequirements(const std::string& path, LineReader::buffer& lent);

}  // namespace plumbline

#endif  // PLUMBLINE_REQUIREMENTS_H_
