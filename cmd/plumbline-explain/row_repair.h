// The table's near misses: why a line that looks meant as a requirement row
// is none, and the nearest line that is one; and why a counted row's phase
// names no milestone although it holds something like a version.
//
// The repairs are made one after another on a copy of the line (drop the byte
// order mark and the indent, close the row, unwrap the identifier or give it
// a fresh one, move the status cell last and the phase before it, drop empty
// cells after the status, make the status word Complete or Pending, move a
// sign after it, add the cells a row needs, write the phase's versions as
// v0.N), and the result is offered only when the command's own row scan
// (rowScan::scanRow) takes it: the rules are never written down twice.
#ifndef PLUMBLINE_EXPLAIN_ROW_REPAIR_H_
#define PLUMBLINE_EXPLAIN_ROW_REPAIR_H_

#include <optional>
#include <string_view>

#include "explanation.h"
#include "fresh_ids.h"
#include "records.h"

namespace plumbline::explain {

// For a line that the row scan does not take: nothing when it does not look
// meant as a row (table_cells.h), otherwise why it is no row and, where the
// repairs give one, the nearest row. A fresh identifier is taken from `ids`
// only for a repaired row that the scan takes.
std::optional<explanation> explainRow(std::string_view line, freshIds& ids);

// For a line that the row scan takes as `row`: nothing when its phase names
// a milestone version or holds nothing like one, otherwise why it names
// none and, where the versions can be written as v0.N, the row so written.
std::optional<explanation> explainPhase(std::string_view line, const reqRowView& row);

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_ROW_REPAIR_H_
