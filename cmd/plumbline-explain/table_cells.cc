/*
 * Takes a table line apart by narrowing string views, so no text is copied and the views returned
 * last only as long as the caller's line. looksLikeRow chains startOfRow and firstCell but skips
 * marks itself instead of calling unwrapIdentifier, so an unbalanced **REQ-7 still passes.
 * isRowIdentifier is the strict test: it rejects white space or wrapping left around the text.
 */
#include "table_cells.h"

#include "ascii.h"
#include "pattern_space.h"

namespace plumbline::explain {

namespace {

std::string_view trimPatternSpace(std::string_view text) {
  while (!text.empty() && isPatternSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isPatternSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The strict comparison keeps the two marks from overlapping and leaves text between them: **** is
// not wrapped.
bool wrappedIn(std::string_view text, std::string_view mark) {
  return text.size() > 2 * mark.size() && text.starts_with(mark) && text.ends_with(mark);
}

}  // namespace

rowStart startOfRow(std::string_view line) {
  rowStart start;
  if (line.starts_with(kByteOrderMark)) {
    start.byteOrderMark = true;
    line.remove_prefix(kByteOrderMark.size());
  }
  start.indent = indentOf(line);
  line.remove_prefix(start.indent);
  if (line.starts_with('|')) start.body = line;
  return start;
}

std::string_view firstCell(std::string_view body) {
  // Searching from 1 skips the opening bar; an empty body would make substr throw.
  const std::size_t bar = body.find('|', 1);
  return body.substr(1, bar == std::string_view::npos ? std::string_view::npos : bar - 1);
}

idCell unwrapIdentifier(std::string_view cell) {
  idCell result;
  std::string_view text = trimPatternSpace(cell);
  // Bold goes before italics, since **REQ-7** also starts and ends with a single asterisk.
  if (wrappedIn(text, "**") || wrappedIn(text, "__")) {
    result.wrap = idWrap::bold;
    text = text.substr(2, text.size() - 4);
  } else if (wrappedIn(text, "`")) {
    result.wrap = idWrap::backticks;
    while (wrappedIn(text, "`")) text = text.substr(1, text.size() - 2);
  } else if (wrappedIn(text, "*") || wrappedIn(text, "_")) {
    result.wrap = idWrap::italics;
    text = text.substr(1, text.size() - 2);
  }
  result.id = trimPatternSpace(text);
  return result;
}

bool looksLikeRow(std::string_view line) {
  const rowStart start = startOfRow(line);
  if (start.body.empty()) return false;
  std::string_view cell = firstCell(start.body);
  while (!cell.empty() && (isPatternSpace(cell.front()) || cell.front() == '*' ||
                           cell.front() == '_' || cell.front() == '`')) {
    cell.remove_prefix(1);
  }
  if (!startsFolded(cell, "req") || (cell.size() > 3 && isAsciiLetter(cell[3]))) return false;
  for (const char c : cell) {
    if (isDigit(c)) return true;
  }
  return false;
}

bool isRowIdentifier(std::string_view id) {
  // Five is the prefix plus one digit, so a bare REQ- fails.
  if (id.size() < 5 || !startsFolded(id, "req-")) return false;
  for (std::size_t i = 4; i < id.size(); ++i) {
    if (!isDigit(id[i])) return false;
  }
  return true;
}

}  // namespace plumbline::explain
