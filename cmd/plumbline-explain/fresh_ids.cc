#include "fresh_ids.h"

#include "line_reader.h"
#include "records.h"
#include "row_scan.h"
#include "table_cells.h"

namespace plumbline::explain {

void keepLarger(std::string& largest, std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return;  // zero
  digits.remove_prefix(first);
  if (digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest)) {
    largest.assign(digits);
  }
}

std::string incremented(std::string_view number) {
  std::string next(number);
  std::size_t at = next.size();
  while (at > 0 && next[at - 1] == '9') next[--at] = '0';
  if (at == 0) {
    next.insert(next.begin(), '1');
  } else {
    ++next[at - 1];
  }
  return next;
}

// A failed read leaves the largest number found before it: the identifiers
// are then fresh among the lines read, and the reading of the table itself
// reports the failure.
void freshIds::findLargest() {
  scanned_ = true;
  lineReader lines(path_);
  std::string_view line;
  reqRowView row;
  while (lines.next(line)) {
    if (rowScan::scanRow(line, rowScan::lineFeeds::impossible, row)) {
      keepLarger(last_, row.id.substr(4));
    } else if (looksLikeRow(line)) {
      const idCell cell = unwrapIdentifier(firstCell(startOfRow(line).body));
      if (isRowIdentifier(cell.id)) keepLarger(last_, cell.id.substr(4));
    }
  }
}

std::string freshIds::next() {
  if (!scanned_) findLargest();
  last_ = incremented(last_);
  return "REQ-" + last_;
}

}  // namespace plumbline::explain
