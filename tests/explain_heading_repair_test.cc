// The roadmap's near misses: which lines look meant as completed milestone
// headings, the reasons given, and that every nearest form offered is one
// that the heading pattern itself (RE2, tests/reference/) matches.
#include "heading_repair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patterns.h"

namespace {

using plumbline::captureMilestoneHeading;
using plumbline::explain::explainHeading;

// Drives explainHeading with lines that captureMilestoneHeading rejects and checks both halves of
// the answer: the reasons, as one string, and the optional nearest form. Each nearest form goes
// back into captureMilestoneHeading, so the repair and the pattern cannot drift apart unnoticed.
// The first test walks a table of slips, the second expects no answer for unrelated or unfinished
// lines, and the third builds one heading from six independent slips to check that repairs
// combine.
#define DASH "\xe2\x80\x94"
// A literal of its own, joined to its neighbours by the compiler: a hex escape swallows every hex
// digit after it, so text starting with a letter from A to F, such as COMPLETE, must not follow
// the last byte within the same quotes.
#define BOM "\xef\xbb\xbf"

struct nearMiss {
  const char* line;
  // The full text, compared exactly: several reasons are joined by a semicolon and a space, in the
  // order the explanation gives them.
  const char* reasons;
  const char* nearest;  // empty: none
};

const nearMiss kNearMisses[] = {
    {BOM "## Milestone v0.3: Parser " DASH " COMPLETE", "the line begins with a byte order mark",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"  ## Milestone v0.3: Parser " DASH " COMPLETE", "the heading is indented",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"### Milestone v0.3: Parser " DASH " COMPLETE", "a level-three heading: use ##",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"# Milestone v0.3: Parser " DASH " COMPLETE", "a level-one heading: use ##",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## **Milestone v0.3: Parser " DASH " COMPLETE**", "the heading is bold",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## milestone v0.3: Parser " DASH " COMPLETE", "Milestone is written milestone",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone V0.3: Parser " DASH " COMPLETE", "v0.3 is written V0.3",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone 0.3: Parser " DASH " COMPLETE", "v0.3 is written 0.3",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3 : Parser " DASH " COMPLETE", "a space before the colon",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3 " DASH " COMPLETE", "no colon after the version",
     "## Milestone v0.3: " DASH " COMPLETE"},
    {"## Milestone v0.3: Parser - COMPLETE", "a hyphen, not an em dash, before COMPLETE",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3: Parser \xe2\x80\x93 COMPLETE",
     "an en dash, not an em dash, before COMPLETE", "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3: Parser -- COMPLETE", "two hyphens, not an em dash, before COMPLETE",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3: Parser - (COMPLETE)", "a hyphen, not an em dash, before COMPLETE",
     "## Milestone v0.3: Parser " DASH " (COMPLETE)"},
    {"## Milestone v0.3: Parser (COMPLETE)", "no em dash before COMPLETE",
     "## Milestone v0.3: Parser " DASH " (COMPLETE)"},
    {"## Milestone v0.3: COMPLETE " DASH " Parser", "COMPLETE before the dash",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3: Parser " DASH " Complete", "COMPLETE is written Complete",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3: Parser " DASH " COMPLETED", "COMPLETE is written COMPLETED",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3: Parser " DASH " _COMPLETE_", "underscores around COMPLETE",
     "## Milestone v0.3: Parser " DASH " COMPLETE"},
    {"## Milestone v0.3: Parser " DASH " \xe2\x9c\x85 **COMPLETE**",
     "text before the asterisks after the dash",
     "## Milestone v0.3: Parser " DASH " \xe2\x9c\x85 COMPLETE"},
    {"## Milestone v0.3: Parser " DASH " *Status:* COMPLETE",
     "an asterisk between the first one and COMPLETE",
     "## Milestone v0.3: Parser " DASH " Status: COMPLETE"},
    {"## Milestone v0.8: Parser " DASH " *** COMPLETE", "more than two asterisks before COMPLETE",
     "## Milestone v0.8: Parser " DASH " ** COMPLETE"},
    // Repairs one after another, each named.
    {BOM "### milestone V0.4 : Output - Complete",
     "the line begins with a byte order mark; a level-three heading: use ##; Milestone is "
     "written milestone; v0.4 is written V0.4; a space before the colon; a hyphen, not an em "
     "dash, before COMPLETE; COMPLETE is written Complete",
     "## Milestone v0.4: Output " DASH " COMPLETE"},
    // No repair fits: the reason stands alone.
    {"## Milestone v1.0: Parser " DASH " COMPLETE", "only v0.N versions are recognised", ""},
    {"## Milestone v0.3.1: Parser " DASH " COMPLETE", "only v0.N versions are recognised", ""},
    {"## Milestone 3: Parser " DASH " COMPLETE", "only v0.N versions are recognised", ""},
};

TEST(ExplainHeading, NamesEachRepairAndOffersALineThePatternMatches) {
  for (const nearMiss& c : kNearMisses) {
    SCOPED_TRACE(c.line);
    // Guards the table itself: a line the pattern already accepts is no near miss. A failing
    // ASSERT leaves the whole test, so the cases after it do not run.
    ASSERT_FALSE(captureMilestoneHeading(c.line)) << "a case that counts already";
    const auto said = explainHeading(c.line);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->reasons, c.reasons);
    // A missing nearest form compares as empty text, which is how the table marks a line without a
    // repair, such as the one with v1.0.
    EXPECT_EQ(said->nearest.value_or(""), c.nearest);
    if (said->nearest) {
      EXPECT_TRUE(captureMilestoneHeading(*said->nearest));
    }
  }
}

// Lines that must get no word: prose, headings of unfinished milestones,
// and headings whose COMPLETE is negated or only part of a word.
TEST(ExplainHeading, StaysQuietOnLinesNotMeantAsCompletedHeadings) {
  // INCOMPLETE holds COMPLETE only as part of a word, "not complete" is a negation even after a
  // hyphen that would otherwise be repaired, and a list marker before the ## makes the line no
  // heading.
  const char* const quiet[] = {
      "",
      "# Roadmap",
      "## Milestone v0.3: Packaging " DASH " in progress",
      "## Milestone v0.3: Parser " DASH " INCOMPLETE",
      "## Milestone v0.3: Parser - not complete",
      "## Milestone v0.3: Parser - NOT COMPLETE",
      "## Milestone v0.3: Parser - almost complete",
      "## Milestones COMPLETE so far",
      "Milestone v0.3: Parser " DASH " COMPLETE, said the release notes.",
      "The milestone is COMPLETE.",
      "- ## Milestone v0.3: Parser " DASH " COMPLETE",
      "## Milestone v0.3: Parser (complete)",
  };
  for (const char* line : quiet) EXPECT_FALSE(explainHeading(line)) << line;
}

// Every combination of the common slips on one heading: each is named, and
// the nearest form, always found, is the plain heading again.
TEST(ExplainHeading, EveryCombinationOfSlipsIsRepairedWhole) {
  // Each of the six bits switches on one slip, which gives 64 masks. Mask 5, for instance, is 1 +
  // 4: a byte order mark and four hashes, so the expected reasons are the byte order mark followed
  // by the level-four heading.
  for (unsigned mask = 0; mask < 64; ++mask) {
    std::string line;
    std::vector<std::string> reasons;
    if (mask & 1) {
      line += BOM;
      reasons.emplace_back("the line begins with a byte order mark");
    }
    if (mask & 2) {
      line += "\t";
      reasons.emplace_back("the heading is indented");
    }
    // From here on both outcomes add text, since the heading needs its hashes, word, version and
    // dash whether slipped or not. The reasons are collected from left to right, the order in
    // which they are expected.
    line += (mask & 4) ? "#### " : "## ";
    if (mask & 4) reasons.emplace_back("a level-four heading: use ##");
    line += (mask & 8) ? "MILESTONE " : "Milestone ";
    if (mask & 8) reasons.emplace_back("Milestone is written MILESTONE");
    line += (mask & 16) ? "v0.12 Lexer " : "v0.12: Lexer ";
    if (mask & 16) reasons.emplace_back("no colon after the version");
    line += (mask & 32) ? "\xe2\x80\x93 COMPLETE" : DASH " COMPLETE";
    if (mask & 32) reasons.emplace_back("an en dash, not an em dash, before COMPLETE");
    SCOPED_TRACE(line);
    const auto said = explainHeading(line);
    // Mask 0 has no slip, so the line is the plain heading: the pattern must accept it, and what
    // explainHeading said is not looked at.
    if (mask == 0) {
      EXPECT_TRUE(captureMilestoneHeading(line));
      continue;
    }
    ASSERT_TRUE(said);
    std::string joined;
    for (const std::string& r : reasons) joined += (joined.empty() ? "" : "; ") + r;
    EXPECT_EQ(said->reasons, joined);
    ASSERT_TRUE(said->nearest);
    const auto version = captureMilestoneHeading(*said->nearest);
    ASSERT_TRUE(version);
    // The two-digit version shows that the number comes through whole, also when the colon after
    // it was missing and had to be put back.
    EXPECT_EQ(*version, "v0.12");
  }
}

}  // namespace
