// A table line taken apart leniently: its byte order mark, its indent, its
// cells, and the identifier in its first cell with what wraps it. The near
// misses of the table and the search for fresh identifiers read lines so.
//
// A line looks meant as a requirement row when, after an optional byte order
// mark and spaces or tabs, it starts with a vertical bar and its first cell,
// past white space, asterisks, underscores and backticks, starts with REQ in
// any letter case, not followed by a letter, and holds a digit: REQ-7,
// **REQ-7**, REQ-PERF-001, req7; not Requirement, nor a column named REQ.
#ifndef PLUMBLINE_EXPLAIN_TABLE_CELLS_H_
#define PLUMBLINE_EXPLAIN_TABLE_CELLS_H_

#include <cstddef>
#include <string_view>

namespace plumbline::explain {

// What wraps the identifier in its cell.
enum class idWrap { none, bold, italics, backticks };

struct idCell {
  std::string_view id;  // the text inside the wrapping and white space
  idWrap wrap = idWrap::none;
};

// The text of `line` after a byte order mark and an indent: where the bar
// should stand.
struct rowStart {
  bool byteOrderMark = false;
  std::size_t indent = 0;  // spaces and tabs
  std::string_view body;   // from the first bar on, or empty
};
rowStart startOfRow(std::string_view line);

// The first cell's text, between the first two bars (or to the end of the
// line), of a body that starts with a bar.
std::string_view firstCell(std::string_view body);

// The identifier of a first cell, unwrapped of white space and one layer of
// bold (** or __), italics (* or _) or backticks.
idCell unwrapIdentifier(std::string_view cell);

// Whether `line` looks meant as a requirement row (see above).
bool looksLikeRow(std::string_view line);

// Whether `id` is REQ (any case), a hyphen and one or more ASCII digits: the
// identifier the row scan takes.
bool isRowIdentifier(std::string_view id);

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_TABLE_CELLS_H_
