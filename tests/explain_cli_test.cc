// Runs the built plumbline-explain in a scratch directory and checks its exit
// status and the exact bytes it writes; and that plumbline counts what it
// suggests.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"

namespace {

#define CHECK_MARK "\xe2\x9c\x85"

const std::string kRoadmap =
    "# Roadmap\n\n"
    "## Milestone v0.1: Parser " DASH
    " COMPLETE\n"
    "## Milestone v0.2: Report " DASH
    " COMPLETE\n"
    "## Milestone v0.3: Packaging " DASH " in progress\n";

class ExplainCliTest : public BinaryTest {
 protected:
  Outcome explain(std::vector<std::string> args) {
    Invocation r;
    r.args = std::move(args);
    r.binary = PLUMBLINE_EXPLAIN_BINARY;
    return runWith(r);
  }
  Outcome plumbline(std::vector<std::string> args) { return run(std::move(args)); }
};

// A new user's five-row table, three of whose rows plumbline skips: every
// one that does not count is named, with a row that does.
TEST_F(ExplainCliTest, TheNewUsersFiveRowTable) {
  write("ROADMAP.md", kRoadmap);
  write("REQUIREMENTS.md",
        "# Requirements\n\n"
        "| ID | Requirement | Phase | Status |\n"
        "|----|-------------|-------|--------|\n"
        "| REQ-1 | Read the input | v0.1 | Complete |\n"
        "| REQ-2 | Print a report | v0.2 | In progress |\n"
        "| REQ-3 | Ship a .deb | v0.2 | Done |\n"
        "| REQ-PERF-001 | Answer in 10 ms | v0.2 | Complete |\n"
        "| REQ-4 | Write a manual | v0.3 | " CHECK_MARK " Complete |\n");
  const Outcome o = explain({"ROADMAP.md", "REQUIREMENTS.md"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "REQUIREMENTS.md:6: not counted: In progress is no status: use Pending\n"
            "REQUIREMENTS.md:6: nearest form that counts: | REQ-2 | Print a report | v0.2 | "
            "Pending |\n"
            "REQUIREMENTS.md:7: not counted: Done is no status: use Complete\n"
            "REQUIREMENTS.md:7: nearest form that counts: | REQ-3 | Ship a .deb | v0.2 | "
            "Complete |\n"
            "REQUIREMENTS.md:8: not counted: REQ-PERF-001 is not REQ- and digits\n"
            "REQUIREMENTS.md:8: nearest form that counts: | REQ-5 | REQ-PERF-001 | Answer in "
            "10 ms | v0.2 | Complete |\n"
            "REQUIREMENTS.md:9: not counted: a sign before the status word\n"
            "REQUIREMENTS.md:9: nearest form that counts: | REQ-4 | Write a manual | v0.3 | "
            "Complete " CHECK_MARK " |\n");

  // Each suggestion in place of its line: plumbline counts all five rows.
  std::istringstream said(o.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(said, line);) lines.push_back(line);
  std::string fixed = "| REQ-1 | Read the input | v0.1 | Complete |\n";
  for (const std::string& line : lines) {
    const std::string mark = "nearest form that counts: ";
    const std::size_t at = line.find(mark);
    if (at != std::string::npos) fixed += line.substr(at + mark.size()) + "\n";
  }
  write("FIXED.md", fixed);
  const Outcome counted = plumbline({"ROADMAP.md", "FIXED.md"});
  EXPECT_EQ(counted.status, 1);
  EXPECT_EQ(counted.err,
            "requirements drift detected (2):\n"
            "  REQ-2: status=Pending, expected=Complete (direction=forward)\n"
            "  REQ-4: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
            "(direction=reverse)\n");
  EXPECT_EQ(explain({"ROADMAP.md", "FIXED.md"}).out,
            "FIXED.md:2: REQ-2: status=Pending, expected=Complete (direction=forward)\n"
            "FIXED.md:5: REQ-4: status=Complete, expected=Pending (milestone not COMPLETE in "
            "ROADMAP) (direction=reverse)\n");
}

TEST_F(ExplainCliTest, ConsistentDocumentsGiveNothingAndStatus0) {
  write(".brindle/ROADMAP.md", kRoadmap + "Prose about a COMPLETE milestone.\n");
  write(".brindle/REQUIREMENTS.md",
        "| ID | Requirement | Phase | Status |\n|----|----|----|----|\n"
        "| REQ-1 | A | v0.1 | Complete |\n| REQ-2 | B | v0.3 | Pending |\n"
        "REQ-3 is not written yet.\n");
  const Outcome o = explain({});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

// The roadmap's lines first, then the table's, each in line order, drift
// lines where their rows stand rather than sorted by identifier.
TEST_F(ExplainCliTest, DiagnosticsComeInDocumentOrder) {
  write("r.md", kRoadmap + "### Milestone v0.4: Docs " DASH " COMPLETE\n");
  write("t.md",
        "| REQ-9 | A | v0.3 | Complete |\n"
        "| req-10 | B | v0.2 | Pending |\n"
        "| REQ-1 | C | v0.4 | Pending |\n");
  const Outcome o = explain({"r.md", "t.md"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "r.md:6: not counted: a level-three heading: use ##\n"
            "r.md:6: nearest form that counts: ## Milestone v0.4: Docs " DASH
            " COMPLETE\n"
            "t.md:1: REQ-9: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
            "(direction=reverse)\n"
            "t.md:2: req-10: status=Pending, expected=Complete (direction=forward)\n");
}

// A table without a counted row is what explaining is for: its near misses,
// then the line that says so, and status 1.
TEST_F(ExplainCliTest, ATableWithoutRowsIsNoError) {
  write("r.md", kRoadmap);
  write("t.md", "\xef\xbb\xbf| REQ-1 | A | v0.1 | Complete |\n");
  Outcome o = explain({"r.md", "t.md"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "t.md:1: not counted: the line begins with a byte order mark\n"
            "t.md:1: nearest form that counts: | REQ-1 | A | v0.1 | Complete |\n"
            "t.md: no REQ rows found\n");

  write("empty.md", "");
  o = explain({"r.md", "empty.md"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "empty.md: no REQ rows found\n");
}

TEST_F(ExplainCliTest, CountedLinesInsideCodeBlocksAreNamedAndNearMissesThereAreNot) {
  write("r.md", "```markdown\n## Milestone v0.1: A " DASH " COMPLETE\n### Milestone v0.2: B " DASH
                " COMPLETE\n```\n");
  write("t.md",
        "~~~\n| REQ-1 | A | v0.1 | Complete |\n| REQ-2 | B | v0.2 | Done |\n~~~\n"
        "| REQ-3 | C | v0.2 | Pending |\n");
  const Outcome o = explain({"r.md", "t.md"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "r.md:2: counted inside a code block: ## Milestone v0.1: A " DASH
                   " COMPLETE\n"
                   "t.md:2: counted inside a code block: | REQ-1 | A | v0.1 | Complete |\n");
}

// plumbline's arguments, defaults and error lines, under this program's name;
// nothing on standard output, even where a document read before has lines
// to explain.
TEST_F(ExplainCliTest, ErrorsAreThoseOfPlumblineUnderItsOwnName) {
  write("near.md", "### Milestone v0.1: A " DASH " COMPLETE\n");
  write("t.md", "| REQ-1 | A | v0.1 | Done |\n");
  struct {
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {{},
       "plumbline-explain: parse roadmap \".brindle/ROADMAP.md\": open .brindle/ROADMAP.md: no "
       "such file or directory\n"},
      {{"near.md"},
       "plumbline-explain: parse requirements \".brindle/REQUIREMENTS.md\": open "
       ".brindle/REQUIREMENTS.md: no such file or directory\n"},
      {{"--help", "t.md"},
       "plumbline-explain: parse roadmap \"--help\": open --help: no such file or directory\n"},
      {{"near.md", "."}, "plumbline-explain: parse requirements \".\": read .: is a directory\n"},
      {{"missing.md", "missing-too.md", "ignored"},
       "plumbline-explain: parse roadmap \"missing.md\": open missing.md: no such file or "
       "directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome o = explain(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
  }

  // An over-long line late in the table: the roadmap's near miss is not
  // written either.
  write("long.md", "| REQ-1 | A | v0.1 | Done |\n" + std::string(1 << 20, 'x') + "\n");
  const Outcome o = explain({"near.md", "long.md"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "plumbline-explain: parse requirements \"long.md\": line 2 is too long (more than "
            "1048575 bytes)\n");
}

TEST_F(ExplainCliTest, FurtherArgumentsAreIgnored) {
  write("r.md", kRoadmap);
  write("t.md", "| REQ-1 | A | v0.1 | Complete |\n");
  const Outcome o = explain({"r.md", "t.md", "--verbose", "missing.md"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
}

// This repository's own documents: its plans, its examples, and its
// Markdown read as either document say nothing beyond what they hold (rows
// and headings that count inside the code blocks of their examples).
TEST_F(ExplainCliTest, StaysQuietOnThisRepositorysDocuments) {
  const std::string source = PLUMBLINE_SOURCE_DIR;
  Outcome o = explain({source + "/.brindle/ROADMAP.md", source + "/.brindle/REQUIREMENTS.md"});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.out, "");

  const std::string examples = source + "/examples/";
  o = explain({examples + "consistent/.brindle/ROADMAP.md",
               examples + "consistent/.brindle/REQUIREMENTS.md"});
  EXPECT_EQ(o.status, 0) << o.out;
  const std::string drifting = examples + "drifting/.brindle/REQUIREMENTS.md";
  o = explain({examples + "drifting/.brindle/ROADMAP.md", drifting});
  EXPECT_EQ(o.out, drifting + ":6: REQ-2: status=Pending, expected=Complete (direction=forward)\n" +
                       drifting +
                       ":7: REQ-3: status=Complete, expected=Pending (milestone not COMPLETE in "
                       "ROADMAP) (direction=reverse)\n");
  const std::string noTable = examples + "no-table/.brindle/REQUIREMENTS.md";
  o = explain({examples + "no-table/.brindle/ROADMAP.md", noTable});
  EXPECT_EQ(o.out, noTable + ": no REQ rows found\n");

  // Every line said of the Markdown is of a line that counts inside a code
  // block, a drift line of such a row, or the table's lack of rows.
  const std::regex expected(
      "[^\n]*:[0-9]+: (counted inside a code block: |REQ-[0-9]+: status=)[^\n]*|[^\n]*: no REQ "
      "rows found");
  std::vector<std::string> markdown = {source + "/README.md", source + "/ARCHITECTURE.md",
                                       source + "/examples/README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(source + "/doc")) {
    if (entry.path().extension() == ".md") markdown.push_back(entry.path().string());
  }
  for (const std::string& document : markdown) {
    o = explain({document, document});
    EXPECT_NE(o.status, 2) << o.err;
    std::istringstream said(o.out);
    for (std::string line; std::getline(said, line);) {
      EXPECT_TRUE(std::regex_match(line, expected)) << line;
    }
  }
}

}  // namespace
