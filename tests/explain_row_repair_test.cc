// The table's near misses and the phase's: which lines look meant as rows,
// the reasons given, and that every nearest form offered is a row that the
// row pattern itself (RE2, tests/reference/) matches, with the identifier,
// phase and status meant.
#include "row_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "patterns.h"
#include "row_scan.h"
#include "temp_dir.h"

namespace {

using plumbline::captureRequirementRow;
using plumbline::explain::explainPhase;
using plumbline::explain::explainRow;
using plumbline::explain::freshIds;

// Checks explainRow and explainPhase, which give reasons why a table line does not count as meant
// and, where they can, a corrected line. explainRow gets lines that captureRequirementRow rejects,
// with a freshIds built from the table's path to number rows whose identifier cannot stand.
// explainPhase gets lines that do parse, so scanRow must fill the row view first. Reasons are
// compared as exact text, and offered rows are read back through the pattern, for phases also
// through captureMilestoneVersions.
#define BOM "\xef\xbb\xbf"
#define CHECK "\xe2\x9c\x85"

// A stray cell is moved, not dropped: with @alice after Complete, the nearest form puts it before
// v0.1, so that phase and status end the row. A row that is too short gains empty cells instead,
// two when it has only an identifier and a status.
struct nearMiss {
  const char* line;
  const char* reasons;
  const char* nearest;  // empty: none
};

// Each table is its own document: a fresh identifier is REQ-1 there.
const nearMiss kNearMisses[] = {
    {BOM "| REQ-1 | A | v0.2 | Complete |", "the line begins with a byte order mark",
     "| REQ-1 | A | v0.2 | Complete |"},
    {"  | REQ-32 | Export | v0.2 | Complete |", "the row is indented",
     "| REQ-32 | Export | v0.2 | Complete |"},
    {"| **REQ-29** | A | v0.1 | Complete |", "the identifier is bold",
     "| REQ-29 | A | v0.1 | Complete |"},
    {"| `REQ-29` | A | v0.1 | Complete |", "the identifier is in backticks",
     "| REQ-29 | A | v0.1 | Complete |"},
    {"| REQ-PERF-001 | Answer in 10 ms | v0.2 | Complete |", "REQ-PERF-001 is not REQ- and digits",
     "| REQ-1 | REQ-PERF-001 | Answer in 10 ms | v0.2 | Complete |"},
    {"| REQ-4 | Export | v0.2 | In progress |", "In progress is no status: use Pending",
     "| REQ-4 | Export | v0.2 | Pending |"},
    {"| REQ-1 | Parse input | v0.1 | Done |", "Done is no status: use Complete",
     "| REQ-1 | Parse input | v0.1 | Complete |"},
    {"| REQ-8 | Export | v0.2 | " CHECK " Complete |", "a sign before the status word",
     "| REQ-8 | Export | v0.2 | Complete " CHECK " |"},
    {"| REQ-8 | Export | v0.2 | " CHECK " **Done** |",
     "Done is no status: use Complete; a sign before the status word",
     "| REQ-8 | Export | v0.2 | **Complete** " CHECK " |"},
    {"| REQ-28 | A | v0.1 | ~~Complete~~ Pending |", "struck-out text before the status",
     "| REQ-28 | A | v0.1 | Pending ~~Complete~~ |"},
    {"| REQ-17 | Export | v0.2 | ** Complete ** |", "a space after the asterisks before the status",
     "| REQ-17 | Export | v0.2 | **Complete** |"},
    {"| REQ-16 | Export | v0.2 | ***Complete*** |", "more than two asterisks before the status",
     "| REQ-16 | Export | v0.2 | **Complete** |"},
    {"| REQ-23 | Export | v0.2 | _Complete_ |", "underscores around the status",
     "| REQ-23 | Export | v0.2 | Complete |"},
    {"| REQ-1 | Parse input | v0.1 | Complete | @alice |",
     "the status is not in the last cell; the phase is not in the cell before the status",
     "| REQ-1 | Parse input | @alice | v0.1 | Complete |"},
    {"| REQ-1 | Parse input | Complete | v0.1 |", "the status is not in the last cell",
     "| REQ-1 | Parse input | v0.1 | Complete |"},
    {"| REQ-30 | Export | v0.2 | Complete | |", "an empty cell after the status",
     "| REQ-30 | Export | v0.2 | Complete |"},
    {"| REQ-5 | v0.2 | Complete |", "three cells: a row has at least four",
     "| REQ-5 | | v0.2 | Complete |"},
    {"| REQ-5 | Complete |", "two cells: a row has at least four", "| REQ-5 | | | Complete |"},
    {"| REQ-15 | Export | v0.2 | Complete", "no closing bar",
     "| REQ-15 | Export | v0.2 | Complete |"},
    {"| REQ-31 | Export | v0.2 | Complete | and more",
     "text after the closing bar; the status is not in the last cell; the phase is not in the "
     "cell before the status",
     "| REQ-31 | Export | and more | v0.2 | Complete |"},
    {"| REQ-1 | A | V0.3 | Done |",
     "Done is no status: use Complete; v0.3 is written V0.3 in the phase",
     "| REQ-1 | A | v0.3 | Complete |"},
    // No repair fits.
    {"| REQ-14 | Export | v0.2 | Complete `a|b` |", "a bar between backticks splits a cell", ""},
    {"| REQ-1 | depends on REQ-2 |", "no Complete or Pending status cell", ""},
};

class ExplainRow : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ExplainRow, NamesEachRepairAndOffersARowThePatternMatches) {
  for (const nearMiss& c : kNearMisses) {
    SCOPED_TRACE(c.line);
    ASSERT_FALSE(captureRequirementRow(c.line)) << "a case that counts already";
    const std::string table = dir_.write("t.md", std::string(c.line) + "\n");
    // Made anew for each case, so that no number given earlier carries over: REQ-PERF-001, alone
    // in its table, is offered REQ-1.
    freshIds ids(table);
    const auto said = explainRow(c.line, ids);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->reasons, c.reasons);
    EXPECT_EQ(said->nearest.value_or(""), c.nearest);
    if (said->nearest) {
      EXPECT_TRUE(captureRequirementRow(*said->nearest));
    }
  }
}

TEST_F(ExplainRow, StaysQuietOnLinesNotMeantAsRows) {
  // REQ and REQ-ID in the first cell are column titles, not identifiers, and REQ-1 in prose or in
  // the second cell does not make a line a row.
  const char* const quiet[] = {
      "",
      "| ID | Description | Phase | Status |",
      "|----|-------------|-------|--------|",
      "| Requirement | Phase | Status |",
      "| REQ | Phase | Status |",
      "| REQ-ID | Phase | Status |",
      "REQ-1 is done.",
      "- | REQ-1 | A | v0.1 | Complete |",
      "| Name | REQ-1 | v0.1 | Complete |",
  };
  // The test writes no such table: a line that gets no explanation is offered no row, so no fresh
  // number is needed.
  freshIds ids("none.md");
  for (const char* line : quiet) EXPECT_FALSE(explainRow(line, ids)) << line;
}

// Fresh identifiers lie above every identifier of the table, counted or
// looking meant, compared as numbers of any length, and none is given twice.
TEST_F(ExplainRow, FreshIdentifiersAreNeverOnesTheTableUses) {
  // The highest number is 12, from a cell that is bold, in lower case and padded with zeros, so
  // the next ones are 13 and 14. Compared as text, 9 would win and give 10, which the table
  // already uses.
  const std::string table = dir_.write("t.md",
                                       "| REQ-9 | A | v0.1 | Complete |\n"
                                       "| REQ-PERF-001 | B | v0.1 | Complete |\n"
                                       "| **req-0012** | C | v0.1 | Complete |\n"
                                       "| REQ-C01 | D | v0.1 | Pending |\n"
                                       "| REQ-10 | E | v0.1 | Done |\n");
  freshIds ids(table);
  // Both calls share one freshIds, which moves on with each number given: swapping these two lines
  // would swap 13 and 14.
  const auto first = explainRow("| REQ-PERF-001 | B | v0.1 | Complete |", ids);
  const auto second = explainRow("| REQ-C01 | D | v0.1 | Pending |", ids);
  ASSERT_TRUE(first && first->nearest && second && second->nearest);
  EXPECT_EQ(*first->nearest, "| REQ-13 | REQ-PERF-001 | B | v0.1 | Complete |");
  EXPECT_EQ(*second->nearest, "| REQ-14 | REQ-C01 | D | v0.1 | Pending |");

  // All nines, and far more digits than a 64-bit integer holds: adding one carries through every
  // digit and makes the number one digit longer.
  const std::string bigTable =
      dir_.write("big.md", "| REQ-99999999999999999999999999999999999999 | A | v0.1 | Pending |\n");
  freshIds big(bigTable);
  const auto third = explainRow("| REQ-X1 | A | v0.1 | Pending |", big);
  ASSERT_TRUE(third && third->nearest);
  EXPECT_EQ(*third->nearest,
            "| REQ-100000000000000000000000000000000000000 | REQ-X1 | A | v0.1 | "
            "Pending |");
}

struct phaseCase {
  const char* line;
  const char* reasons;  // empty: nothing to say
  const char* nearest;
};

TEST_F(ExplainRow, APhaseThatNamesNoMilestoneButHoldsAVersionIsExplained) {
  // In a phase v0.3.1 counts as naming a milestone, though in a heading the same version is
  // refused.
  const phaseCase cases[] = {
      {"| REQ-1 | A | V0.3 | Complete |", "v0.3 is written V0.3 in the phase",
       "| REQ-1 | A | v0.3 | Complete |"},
      {"| REQ-1 | A | 0.3 | Pending |", "v0.3 is written 0.3 in the phase",
       "| REQ-1 | A | v0.3 | Pending |"},
      {"| REQ-1 | A | Phase 2 (V0.2), 0.3 | Pending |",
       "v0.2 is written V0.2 in the phase; v0.3 is written 0.3 in the phase",
       "| REQ-1 | A | Phase 2 (v0.2), v0.3 | Pending |"},
      {"| REQ-1 | A | v1.0 | Complete |", "the phase names v1.0: only v0.N versions are recognised",
       ""},
      // Nothing to say: a milestone is named, or nothing like a version.
      {"| REQ-1 | A | v0.3.1 | Complete |", "", ""},
      {"| REQ-1 | A | v0.2, V0.3 | Complete |", "", ""},
      {"| REQ-1 | A | Phase 2 | Complete |", "", ""},
      {"| REQ-1 | A | 1.5 ms | Complete |", "", ""},
      {"| REQ-1 | A | | Complete |", "", ""},
  };
  for (const phaseCase& c : cases) {
    SCOPED_TRACE(c.line);
    plumbline::reqRowView row;
    // A slip in the phase does not stop the line from being a row, so the scan must succeed and
    // fill row before explainPhase reads it.
    ASSERT_TRUE(
        plumbline::rowScan::scanRow(c.line, plumbline::rowScan::lineFeeds::impossible, row));
    const auto said = explainPhase(c.line, row);
    EXPECT_EQ(said ? said->reasons : "", c.reasons);
    // Two things can be absent: the whole explanation, or only its nearest form, as for v1.0.
    // Either compares as empty text.
    EXPECT_EQ(said && said->nearest ? *said->nearest : "", c.nearest);
    if (said && said->nearest) {
      const auto repaired = captureRequirementRow(*said->nearest);
      ASSERT_TRUE(repaired);
      // Being a row proves little here, as the line scanned as one before the repair too: the
      // phase must now yield at least one milestone version.
      EXPECT_FALSE(plumbline::captureMilestoneVersions(repaired->phase).empty());
    }
  }
}

}  // namespace
