// Large generated tables, for the tests that hold the command's report to the
// model of the run (reference/run.h): the rows, and the documents' texts that
// the readers turn into exactly those rows and that completed set.
#ifndef PLUMBLINE_TESTS_GENERATED_TABLE_H_
#define PLUMBLINE_TESTS_GENERATED_TABLE_H_

#include <random>
#include <set>
#include <string>
#include <vector>

#include "records.h"

// `count` rows, about half of which drift against a set of several versions:
// identifiers in every letter case of REQ- with 1 to `maxDigits` digits,
// leading zeros among them, and where `maxDigits` allows, now and then
// exactly 15, 16 or `maxDigits` of them; a quarter of them repeats of earlier
// ones; phases that name one to three versions, in any order, or none: v0.1
// to v0.12 mostly, and now and then one with a leading zero or one of 15, 16
// or 20 digits, which a version of fewer digits must not be taken for.
inline std::vector<plumbline::reqRow> generatedRows(unsigned seed, int count, int maxDigits) {
  std::mt19937 random(seed);
  auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  static const char* const kRare[] = {"v0.01", "v0.012", "v0.123456789012345",
                                      "v0.1234567890123456", "v0.12345678901234567890"};
  std::vector<plumbline::reqRow> rows;
  for (int i = 0; i < count; ++i) {
    plumbline::reqRow row;
    if (i > 0 && below(4) == 0) {
      row.id = rows[static_cast<std::size_t>(below(i))].id;  // a repeated identifier
    } else {
      for (int letter = 0; letter < 3; ++letter) {
        const char upper = "REQ"[letter];
        row.id += below(5) == 0 ? static_cast<char>(upper | 0x20) : upper;
      }
      row.id += '-';
      int digits = below(maxDigits) + 1;
      if (maxDigits >= 16 && below(8) == 0) digits = std::vector<int>{15, 16, maxDigits}[below(3)];
      if (below(6) == 0) row.id += '0';
      for (auto d = static_cast<int>(row.id.size()) - 4; d < digits; ++d)
        row.id += static_cast<char>('0' + below(10));
    }
    const int versions = below(4);
    for (int v = 0; v < versions; ++v) {
      if (v > 0) row.phase += below(2) == 0 ? ", " : "-";
      row.phase += below(10) == 0 ? kRare[below(5)] : "v0." + std::to_string(below(12) + 1);
    }
    if (versions == 0 && below(2) == 0) row.phase = "Phase 2";
    row.status = below(2) == 0 ? "Complete" : "Pending";
    rows.push_back(row);
  }
  return rows;
}

// A requirements table that the reader turns into exactly `rows`.
inline std::string tableOf(const std::vector<plumbline::reqRow>& rows) {
  std::string table = "# Requirements\n\n| ID | Text | Phase | Status |\n|---|---|---|---|\n";
  for (const plumbline::reqRow& row : rows) {
    table += "| " + row.id + " | x | " + row.phase + " | " + row.status + " |\n";
  }
  return table;
}

// A roadmap whose completed milestones are exactly `completed`.
inline std::string roadmapOf(const std::set<std::string>& completed) {
  std::string roadmap = "# Roadmap\n\n";
  for (const std::string& version : completed) {
    roadmap += "## Milestone " + version + ": X \xe2\x80\x94 COMPLETE\n";
  }
  return roadmap;
}

#endif  // PLUMBLINE_TESTS_GENERATED_TABLE_H_
