// What the program says of a line that looks meant but does not count: its
// reasons, each naming a repair or why none fits, and where the repairs give
// a line that the command's own matcher counts, that whole line.
#ifndef PLUMBLINE_EXPLAIN_EXPLANATION_H_
#define PLUMBLINE_EXPLAIN_EXPLANATION_H_

#include <optional>
#include <string>
#include <string_view>

namespace plumbline::explain {

struct explanation {
  std::string reasons;                 // joined by "; "
  std::optional<std::string> nearest;  // the nearest form that counts

  void addReason(std::string_view reason) {
    if (!reasons.empty()) reasons += "; ";
    reasons += reason;
  }
};

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_EXPLANATION_H_
