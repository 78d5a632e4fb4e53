// The lines of a drift report as texts, for the tests that hold them against
// what they should be.
#ifndef PLUMBLINE_TESTS_REPORT_LINES_H_
#define PLUMBLINE_TESTS_REPORT_LINES_H_

#include <string>
#include <vector>

#include "convenience.h"
#include "report.h"

namespace plumbline {

// The report's lines, in its order.
inline std::vector<std::string> linesOf(const driftReport& report) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < report.size(); ++i) lines.push_back(driftLine(report, i));
  return lines;
}

}  // namespace plumbline

#endif  // PLUMBLINE_TESTS_REPORT_LINES_H_
