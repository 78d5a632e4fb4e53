/*
 * Collects a whole requirements table into one result by draining a tableReader, and applies the
 * same row scan to single lines.
 */
#include "requirements.h"

#include "line_reader.h"
#include "pattern_space.h"
#include "read_buffer.h"

namespace plumbline {

std::string normalizeStatus(std::string_view status) {
  // Trimmed first, so that index 0 is the word's first letter: " pENDING " gives "Pending".
  std::string word(trimSpace(status));
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (i == 0 && c >= 'a' && c <= 'z') word[i] = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') word[i] = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

std::optional<reqRow> matchRequirementRow(std::string_view line) {
  reqRowView row;
  // Here `line` may hold a line feed, unlike one the table reader gives.
  if (!rowScan::scanRow(line, rowScan::lineFeeds::possible, row)) return std::nullopt;
  return row.toRow();
}

requirementsResult parseRequirements(const std::string& path) {
  readBuffer memory;
  return parseRequirements(path, memory.bytes());
}

requirementsResult parseRequirements(const std::string& path, readBufferSpan lent) {
  tableReader table(path, lent);
  requirementsResult result;
  reqRowView row;
  while (table.next(row)) result.rows.push_back(row.toRow());
  // Rows read before the error are dropped, so no partial table is returned.
  if (!table.error().empty()) return {{}, table.error()};
  return result;
}

}  // namespace plumbline
