// The roadmap's near misses: why a line that looks meant as a completed
// milestone heading is none, and the nearest line that is one.
//
// A line looks meant when, after an optional byte order mark, spaces or tabs,
// one or more number signs, white space and asterisks or underscores, it
// starts with the word Milestone in any letter case, and later holds the word
// COMPLETE (or COMPLETED) in capitals, or complete in any case as the first
// word after a dash; never when the word before it is "not".
//
// The repairs are made one after another on a copy of the line (drop the byte
// order mark and the indent, ## for the level, unbold, Milestone capitalised,
// a small v before the version, the colon after it, an em dash before
// COMPLETE, COMPLETE's asterisks, case and underscores), and the result is
// offered only when the command's own heading matcher (matchMilestoneHeading)
// takes it: the rules are never written down twice.
#ifndef PLUMBLINE_EXPLAIN_HEADING_REPAIR_H_
#define PLUMBLINE_EXPLAIN_HEADING_REPAIR_H_

#include <optional>
#include <string_view>

#include "explanation.h"

namespace plumbline::explain {

// For a line that the heading matcher does not take: nothing when it does
// not look meant as a completed milestone heading, otherwise why it is none
// and, where the repairs give one, the nearest heading.
std::optional<explanation> explainHeading(std::string_view line);

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_HEADING_REPAIR_H_
