// The records that the document readers hand to the drift check.
//
// All text is kept as raw bytes: nothing is decoded, normalised or validated.
#ifndef PLUMBLINE_RECORDS_H_
#define PLUMBLINE_RECORDS_H_

#include <string>
#include <string_view>

namespace plumbline {

// One requirement row of the table.
struct reqRow {
  std::string id;      // as written: REQ-12, req-007, ...
  std::string phase;   // the phase cell, trimmed of white space at both ends
  std::string status;  // exactly "Complete" or "Pending"

  bool operator==(const reqRow&) const = default;
};

// A requirement row seen in place: views of bytes that someone else owns, such
// as a reqRow or the line it was read from.
struct reqRowView {
  std::string_view id;
  std::string_view phase;
  std::string_view status;

  reqRowView() = default;
  reqRowView(std::string_view rowId, std::string_view rowPhase, std::string_view rowStatus)
      : id(rowId), phase(rowPhase), status(rowStatus) {}
  reqRowView(const reqRow& row) : id(row.id), phase(row.phase), status(row.status) {}

  bool operator==(const reqRowView&) const = default;
  reqRow toRow() const { return {std::string(id), std::string(phase), std::string(status)}; }
};

}  // namespace plumbline

#endif  // PLUMBLINE_RECORDS_H_
