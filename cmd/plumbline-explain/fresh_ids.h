// Fresh requirement identifiers, for rows whose identifier is no REQ- and
// digits: REQ-(N+1), REQ-(N+2), ... in the order they are asked for, where N
// is the largest number among the identifiers of the table's rows, counted
// or looking meant. So none is one the table uses or another suggestion gave.
//
// The table is read once more for N, with a read buffer of its own, when the
// first identifier is asked for, and not at all when none is: memory stays
// flat. The numbers are decimal text, compared by their length and then
// their bytes once leading zeros are gone, so no identifier overflows.
#ifndef PLUMBLINE_EXPLAIN_FRESH_IDS_H_
#define PLUMBLINE_EXPLAIN_FRESH_IDS_H_

#include <string>
#include <string_view>

namespace plumbline::explain {

// Keeps in `largest` (decimal digits, no leading zero, or empty) the larger
// of it and the number `digits` spells.
void keepLarger(std::string& largest, std::string_view digits);

// The decimal number one above `number` (digits without a leading zero, or
// empty for zero).
std::string incremented(std::string_view number);

class freshIds {
 public:
  // The table at `tablePath`, whose bytes must outlive this.
  explicit freshIds(std::string_view tablePath) : path_(tablePath) {}

  // REQ- and the next fresh number.
  std::string next();

 private:
  void findLargest();

  std::string_view path_;
  bool scanned_ = false;
  std::string last_;  // the number given last, or the table's largest
};

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_FRESH_IDS_H_
