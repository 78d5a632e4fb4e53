/*
 * Holds the milestone heading check to its rule, first on single lines and then through
 * parseRoadmap on real files in a TempDir. Fixed tables pin which lines give a version and which
 * give nothing, and put each line to both matchMilestoneHeading and captureMilestoneHeading.
 * Generated headings then compare the two on mixtures of pieces, and the same generator fills a
 * whole document for parseRoadmap. The remaining tests take the edges of a file: line ends, an
 * empty file, and lines near or over the length limit.
 */
#include "roadmap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convenience.h"
#include "line_pieces.h"
#include "line_reader.h"
#include "patterns.h"
#include "temp_dir.h"

namespace plumbline {
namespace {

// A macro and not a constant, so that it joins the literals beside it. Being a literal of its own
// also ends the hex escape: written in one literal, the C of COMPLETE would be read as a further
// hex digit after \x94.
#define DASH "\xe2\x80\x94"  // U+2014 EM DASH

TEST(MilestoneHeading, QualifyingLinesGiveTheirVersion) {
  struct Case {
    std::string line;
    std::string version;
  };
  // Text may stand between the dash and the word, which is why NOT COMPLETE counts. Up to two
  // asterisks may come right after the dash and its whitespace, but none between later text and
  // the word. The dash that serves need not be the first or the last: v0.5 matches from its second
  // dash, since the first runs into asterisks, and v0.6 Core from its first.
  const Case cases[] = {
      {"## Milestone v0.3: Parser " DASH " COMPLETE", "v0.3"},
      {"## Milestone v0.3: Parser " DASH " **COMPLETE**", "v0.3"},
      {"## Milestone v0.3: Parser " DASH " \xe2\x9c\x85 COMPLETE (shipped)", "v0.3"},
      {"##Milestone v0.4: Output " DASH " COMPLETE", "v0.4"},
      {"## Milestone v0.12: Large " DASH " COMPLETE \xe2\x9c\x85", "v0.12"},
      {"## Milestone v0.3: Parser " DASH " NOT COMPLETE", "v0.3"},
      {"## Milestone v0.5: Rewrite " DASH " in progress " DASH " **COMPLETE**", "v0.5"},
      {"## Milestone v0.7: Docs " DASH " ** COMPLETE **", "v0.7"},
      {"## Milestone v0.6:" DASH " COMPLETE", "v0.6"},
      {"## Milestone v0.3: Parser " DASH " **\xe2\x9c\x85 COMPLETE**", "v0.3"},
      {"## Milestone v0.3: Parser " DASH " ~~COMPLETE~~", "v0.3"},
      {"## Milestone v0.3: Parser " DASH " `COMPLETE`", "v0.3"},
      {"## Milestone v0.6: Core " DASH " **COMPLETE** " DASH " see *notes*", "v0.6"},
      {"## Milestone v0.3: Parser " DASH "COMPLETE", "v0.3"},
      {"## Milestone v0.3: Parser " DASH " COMPLETE.", "v0.3"},
      {"## Milestone v0.3: Caf\xe9 " DASH " COMPLETE", "v0.3"},
      {"## Milestone v0.3: \xff\xfe " DASH " \x80"
       "COMPLETE\x80",
       "v0.3"},
      {"## Milestone v0.0: Bootstrap " DASH " COMPLETE", "v0.0"},
      {"## Milestone v0.03: Parser " DASH " COMPLETE", "v0.03"},
      {"##\tMilestone\tv0.3:\tParser\t" DASH "\tCOMPLETE", "v0.3"},
      {"##\fMilestone\fv0.3:\fParser\f" DASH "\fCOMPLETE", "v0.3"},
      {"##  \t Milestone \r v0.3: x " DASH " COMPLETE", "v0.3"},
      {"## Milestone v0.3: a: b " DASH " x " DASH " y COMPLETE z", "v0.3"},
      {"## Milestone v0.3: a " DASH " \nCOMPLETE", "v0.3"},
      {"## Milestone v0.3: x \xe2" DASH " COMPLETE", "v0.3"},
      {"## Milestone v0.3: x \xe2\x80" DASH " COMPLETE", "v0.3"},
      {"## Milestone v0.3: x *" DASH " COMPLETE", "v0.3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchMilestoneHeading(c.line), std::optional<std::string_view>(c.version)) << c.line;
    // The line above ties the hand check to the table and this one ties the capture to the hand
    // check, so both are held to the version given.
    EXPECT_EQ(captureMilestoneHeading(c.line), matchMilestoneHeading(c.line)) << c.line;
  }
}

TEST(MilestoneHeading, OtherLinesGiveNothing) {
  // Mostly near misses, one step away from a line that counts. In "*Status:* COMPLETE" the first
  // asterisk is taken after the dash, and the second then blocks the way to the word. An
  // underscore or a digit touching COMPLETE makes a longer word of it, where a full stop or a byte
  // such as \x80 does not. A line feed may follow the dash as whitespace but may not stand in the
  // text before it, and a vertical tab is no whitespace here at all.
  const std::string lines[] = {
      "## Milestone v0.3: Parser " DASH " COMPLETED",
      "## Milestone v0.3: Parser " DASH " INCOMPLETE",
      "## Milestone v0.3: Parser " DASH " Complete",
      "## Milestone v0.3: Parser - COMPLETE",
      "## Milestone v0.3 " DASH " COMPLETE",
      "### Milestone v0.3: Parser " DASH " COMPLETE",
      "## milestone v0.3: Parser " DASH " COMPLETE",
      "## Milestone v1.0: Parser " DASH " COMPLETE",
      "## Milestone v0.3.1: Parser " DASH " COMPLETE",
      "## Milestone v0.: Parser " DASH " COMPLETE",
      "## Milestonev0.3: Parser " DASH " COMPLETE",
      "## Milestone v0.3: Parser " DASH " *Status:* COMPLETE",
      "## Milestone v0.8: Parser " DASH " *** COMPLETE",
      "## Milestone v0.3: Parser " DASH " COMPLETE_",
      "## Milestone v0.3: Parser " DASH " \xe2\x9c\x85 **COMPLETE**",
      "## Milestone v0.3: Parser " DASH " Status: **COMPLETE**",
      "## Milestone v0.3: Parser " DASH " _COMPLETE_",
      "## Milestone v0.3: Parser " DASH " COMPLETE2",
      "## Milestone v0.3: COMPLETE " DASH " Parser",
      "## Milestone v0.3: Parser \xe2\x80\x93 COMPLETE",  // en dash
      "## Milestone v0.3: Parser \xe2\x81\x94 COMPLETE",  // the em dash but for its middle byte
      "## Milestone v0.3: a\n" DASH " COMPLETE",
      "## Milestone v0.8: a " DASH " *\v \n\n\none" DASH " * COMPLETE",
      "## Milestone v0.3 : Parser " DASH " COMPLETE",
      "## **Milestone v0.3: Parser " DASH " COMPLETE**",
      "##\vMilestone v0.3: Parser " DASH " COMPLETE",
      "## Milestone\vv0.3: Parser " DASH " COMPLETE",
      "##\xc2\xa0Milestone v0.3: Parser " DASH " COMPLETE",
      "## Milestone\xc2\xa0v0.3: Parser " DASH " COMPLETE",
      " ## Milestone v0.3: Parser " DASH " COMPLETE",
      "\xef\xbb\xbf## Milestone v0.3: Parser " DASH " COMPLETE",
      "# Milestone v0.3: Parser " DASH " COMPLETE",
      "#",
      "",
  };
  for (const std::string& line : lines) {
    EXPECT_EQ(matchMilestoneHeading(line), std::nullopt) << line;
    EXPECT_EQ(captureMilestoneHeading(line), std::nullopt) << line;
  }
}

// Lines made from the pieces of milestone headings, with several dashes,
// asterisks, whitespace and words after the colon.
std::string generatedHeading(linePieces& g) {
  auto spaces = [&] { return g.spaces("\t\f\r ", 2); };
  // In each call of piece the first list holds forms that a heading may have and the second holds
  // forms that spoil it. The vertical tab is therefore missing from the whitespace set above and
  // stands here among the spoilers.
  std::string line = g.piece({"##"}, {"#", "###", " ##"}) + spaces() + g.piece({""}, {"\v"});
  line += g.piece({"Milestone"}, {"milestone", "Milestones"});
  line += g.piece({" ", "\t", "  "}, {"", "\v", "\xc2\xa0"});
  line += g.piece({"v0.1", "v0.12", "v0.03"}, {"v0.", "v1.2", "V0.1", "v0.1.2", "v0.1 "});
  line += g.piece({":"}, {"", " :"});
  // Stretches that each come near the pattern's tail: text, a dash,
  // whitespace, asterisks, text, the word, text.
  for (int n = g.upTo(3); n > 0; --n) {
    // The word before the dash must not count, an asterisk there does no harm, and a line feed
    // there cuts the colon off from the dash.
    line += g.pick({"", " Parser ", "a: b ", "*", "COMPLETE ", "\xff", "\n"});
    line += g.piece({DASH}, {"\xe2\x80\x93", "\xe2\x80", "-"}) + spaces();
    line += g.pick({"", "", "*", "**", "***", "~~", "`"});
    // Joins with the pick before it: "**" and then "*" make three asterisks, one too many, and "x"
    // glues itself to the word, so that COMPLETE no longer starts at a word boundary.
    line += g.pick({"", "", " ", "\xe2\x9c\x85 ", "in progress ", "*", "x", "NOT "});
    line += g.piece({"COMPLETE"}, {"xCOMPLETE", "COMPLETE_", "COMPLETED", "Complete", "COMPLET"});
    line += g.pick({"", "", "**", " (shipped)", ".", "*x", "_", "2"});
  }
  return line;
}

// Agreement alone does not say which answer is right; the two tables above settle that.
TEST(MilestoneHeading, TheHandCheckAgreesWithRe2OnGeneratedLines) {
  expectAgreementOnGeneratedLines(20241220, generatedHeading, matchMilestoneHeading,
                                  captureMilestoneHeading);
}

// The same lines as a roadmap read from a file, through the reader's own
// path, which passes over the lines without the heading's prefix in bulk.
TEST(ParseRoadmap, ReadsWhatRe2FindsInAGeneratedRoadmap) {
  TempDir dir;
  // Each heading names a version of its own, so that every line counts.
  std::size_t n = 0;
  auto numbered = [&n](linePieces& g) {
    std::string line = generatedHeading(g);
    // The number goes in right behind the dot: with n at 7, "v0.12" becomes "v0.712", and a bare
    // "v0." becomes "v0.7", which is then a version. Lines with "V0.1" or "v1.2" stay as they are
    // and use up no number.
    if (const std::size_t at = line.find("v0."); at != std::string::npos) {
      line.insert(at + 3, std::to_string(++n));
    }
    return line;
  };
  const std::string content = generatedDocument(20261221, numbered, 3 << 20);
  completedMilestones want;
  // Splits the finished content instead of keeping the lines as generated, because a generated
  // line can itself hold a line feed and so be two lines in the file.
  for (const std::string& line : splitLines(content)) {
    if (auto version = captureMilestoneHeading(line)) want.emplace(*version);
  }
  const roadmapResult got = parseRoadmap(dir.write("ROADMAP.md", content));
  // Stops here on an error, since parseRoadmap then returns an empty set and the comparisons below
  // would only bury the message.
  ASSERT_EQ(got.error, "");
  // Keeps the comparison from passing on two sets that are empty or nearly so.
  EXPECT_GT(want.size(), 1000u);
  EXPECT_EQ(got.milestones, want);
}

TEST(ParseRoadmap, CollectsEachCompletedVersionOnce) {
  TempDir dir;
  // Mixes CRLF and LF ends and leaves the last line without one. The heading inside the code fence
  // counts like the others, and the later "in progress" line for v0.1 does not take that version
  // back.
  const std::string path = dir.write("ROADMAP.md",
                                     "# Roadmap\r\n"
                                     "## Milestone v0.1: A " DASH
                                     " COMPLETE\r\n"
                                     "text\n"
                                     "```\n## Milestone v0.2: B " DASH
                                     " COMPLETE\n```\n"
                                     "## Milestone v0.1: A again " DASH
                                     " in progress\n"
                                     "## Milestone v0.1: A " DASH
                                     " COMPLETE\n"
                                     "##Milestone v0.4: Output " DASH
                                     " COMPLETE\n"
                                     "##\tMilestone v0.5: Tabs " DASH
                                     " COMPLETE\n"
                                     "## Milestone v0.3: C " DASH " COMPLETE");
  roadmapResult got = parseRoadmap(path);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.milestones, (completedMilestones{"v0.1", "v0.2", "v0.3", "v0.4", "v0.5"}));
}

TEST(ParseRoadmap, CarriageReturnsAloneMakeOneLine) {
  TempDir dir;
  // A carriage return ends no line, so both headings reach the matcher as one, and one line gives
  // one version: that of the heading it starts with.
  const std::string path =
      dir.write("ROADMAP.md",
                "## Milestone v0.1: A " DASH " COMPLETE\r## Milestone v0.2: B " DASH " COMPLETE\r");
  EXPECT_EQ(parseRoadmap(path).milestones, (completedMilestones{"v0.1"}));
}

TEST(ParseRoadmap, EmptyFileGivesTheEmptySet) {
  TempDir dir;
  roadmapResult got = parseRoadmap(dir.write("ROADMAP.md", ""));
  EXPECT_EQ(got.error, "");
  EXPECT_TRUE(got.milestones.empty());
}

TEST(ParseRoadmap, AnOverLongLineDropsWhatWasRead) {
  TempDir dir;
  // The second line has 1 << 20 = 1048576 bytes, one more than the limit named in the message. The
  // first line alone would have given v0.1.
  const std::string path = dir.write(
      "ROADMAP.md", "## Milestone v0.1: A " DASH " COMPLETE\n" + std::string(1 << 20, '#') + "\n");
  roadmapResult got = parseRoadmap(path);
  EXPECT_EQ(got.error, "line 2 is too long (more than 1048575 bytes)");
  EXPECT_TRUE(got.milestones.empty());
}

TEST(ParseRoadmap, ALongRunOfDashesIsMatchedInOnePass) {
  // Fills the line with dashes to just under the reader's limit. The tail could begin at each of
  // them, so a matcher that searched on to the end from every dash would take time quadratic in
  // the length. Adding COMPLETE below goes past the limit, which does not matter as no reader is
  // involved.
  std::string line = "## Milestone v0.1: A ";
  while (line.size() + 3 < lineReader::kMaxLineBytes) line += DASH;
  EXPECT_EQ(matchMilestoneHeading(line), std::nullopt);
  EXPECT_EQ(matchMilestoneHeading(line + "COMPLETE"), std::optional<std::string_view>("v0.1"));
  EXPECT_EQ(captureMilestoneHeading(line + "COMPLETE"), std::optional<std::string_view>("v0.1"));
}

}  // namespace
}  // namespace plumbline
