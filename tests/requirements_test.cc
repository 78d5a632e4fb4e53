/*
 * Checks how requirement rows are recognised, at three levels. Single lines go through two
 * matchers, matchRequirementRow and captureRequirementRow, which must give the same answer, first
 * on hand-written lines with known results and then on generated ones. The trimming of the phase
 * cell is checked by itself against the reference trim. Last, parseRequirements reads whole files
 * written to a temporary directory, which adds line splitting, row order, line counting and errors
 * to what the matchers decide.
 */
#include "requirements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "convenience.h"
#include "line_pieces.h"
#include "line_reader.h"
#include "patterns.h"
#include "temp_dir.h"
#include "trim.h"
#include "utf8.h"

namespace plumbline {

// Lets GoogleTest show a failed row as its three fields instead of raw bytes. It is found by
// argument-dependent lookup, so it has to stay in the namespace of reqRow; inside the unnamed
// namespace below it would not be found.
void PrintTo(const reqRow& row, std::ostream* os) {
  *os << "{" << row.id << ", " << row.phase << ", " << row.status << "}";
}

namespace {

// The status is the last cell, the phase the cell just before it, and the identifier the first, so
// extra cells between them are ignored: the REQ-12 line has a Notes cell and still gives "Phase 2
// (v0.2)". The status is decided by how its cell begins, so "Completed in v0.2" and "Pending
// ~~Complete~~" give Complete and Pending, written in that one letter case whatever the input had.
// The identifier keeps its letter case and leading zeros.
TEST(RequirementRow, QualifyingLinesGiveTheirFields) {
  struct Case {
    std::string line;
    reqRow row;
  };
  // U+00A0 is white space and is trimmed from a phase; U+200B, despite its name, is not and stays
  // part of the phase.
  const std::string nbsp = "\xc2\xa0";
  const std::string zwsp = "\xe2\x80\x8b";
  // Forty digits are more than a 64-bit integer can hold, so this row passes only if the
  // identifier is carried as text.
  const std::string digits40(40, '7');
  // A backslash does not escape a bar: "v0.2 \| v0.3" is two cells, and the phase is the second,
  // v0.3. An empty cell still counts as a cell, so "| REQ-9 | Logging || Pending |" has an empty
  // phase. Bytes that are not valid UTF-8 are allowed in the text and in the phase, where a lone
  // 0xA0 is kept.
  const Case cases[] = {
      {"| REQ-1 | Parse input | v0.1 | Complete |", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-2 | Output | v0.2, v0.3 | **pending** |", {"REQ-2", "v0.2, v0.3", "Pending"}},
      {"| REQ-3 | Export | v0.2 | Completed in v0.2 |", {"REQ-3", "v0.2", "Complete"}},
      {"| REQ-19 | Export | v0.2 | Pending review |", {"REQ-19", "v0.2", "Pending"}},
      {"| REQ-20 | Export | v0.2 | **Complete |", {"REQ-20", "v0.2", "Complete"}},
      {"| req-10 | Import | v0.1 | COMPLETE |", {"req-10", "v0.1", "Complete"}},
      {"| REQ-007 | Import | v0.1 | cOmPlEtE |", {"REQ-007", "v0.1", "Complete"}},
      {"| REQ-11 || v0.1 | Complete |", {"REQ-11", "v0.1", "Complete"}},
      {"| REQ-12 | Cache | Notes | Phase 2 (v0.2) | Pending |   ",
       {"REQ-12", "Phase 2 (v0.2)", "Pending"}},
      {"| REQ-9 | Logging | | Pending |", {"REQ-9", "", "Pending"}},
      {"| REQ-9 | Logging || Pending |", {"REQ-9", "", "Pending"}},
      {"|REQ-18|Search|v0.4|Complete|", {"REQ-18", "v0.4", "Complete"}},
      {"| REQ-21 | Export | v0.2 \\| v0.3 | Complete |", {"REQ-21", "v0.3", "Complete"}},
      {"| REQ-22 | Export, \xff inside | v0.2 | Complete |", {"REQ-22", "v0.2", "Complete"}},
      {"| REQ-24 | A | v0.1 | Complete** |", {"REQ-24", "v0.1", "Complete"}},
      {"| REQ-24 | A | v0.1 | Complete*** |", {"REQ-24", "v0.1", "Complete"}},
      {"| REQ-25 | Export | | Completed in v0.2 |", {"REQ-25", "", "Complete"}},
      {"| REQ-26 | A | v0.1 | Pending ~~Complete~~ |", {"REQ-26", "v0.1", "Pending"}},
      {"| REQ-" + digits40 + " | A | v0.1 | Pending |", {"REQ-" + digits40, "v0.1", "Pending"}},
      {"| REQ-1 | A | v0.1 | Complete |\t", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1 | A | v0.1 | Complete |\f", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1\t| A | v0.1 | Complete |", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1\f| A | v0.1 | Complete |", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1\r| A | v0.1 | Complete |", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1 | A | " + nbsp + "v0.1" + nbsp + " | Complete |", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1 | A |" + zwsp + "v0.1" + zwsp + "| Complete |",
       {"REQ-1", zwsp + "v0.1" + zwsp, "Complete"}},
      {"| REQ-1 | A | \xe3\x80\x80v0.1\xe2\x80\xaf\xc2\x85 | Complete |",
       {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1 | A | \xa0v0.1\xa0 | Complete |", {"REQ-1", "\xa0v0.1\xa0", "Complete"}},
      {"| REQ-1 | A | v0.1" + nbsp + " | Complete |", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1 | A | \xe3\x80\x80v0.1 | Complete |", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1 | A | v0.1\v | Complete |", {"REQ-1", "v0.1", "Complete"}},
      {"| REQ-1 | A | v0.1\r | Pending |", {"REQ-1", "v0.1", "Pending"}},
      {"| REQ-1 | A | v0.1 | Pending |\r", {"REQ-1", "v0.1", "Pending"}},
      {"| REQ-1 | a\rb | v0.1 | Pending |", {"REQ-1", "v0.1", "Pending"}},
      {"| REQ-1 | A | B | C | D | v0.4 | Pending |", {"REQ-1", "v0.4", "Pending"}},
  };
  for (const Case& c : cases) {
    // Comparing optionals makes a line that is wrongly refused an ordinary mismatch, with no
    // access to an empty result.
    EXPECT_EQ(matchRequirementRow(c.line), std::optional<reqRow>(c.row)) << c.line;
    EXPECT_EQ(captureRequirementRow(c.line), std::optional<reqRow>(c.row)) << c.line;
  }
}

// Near misses, each refused by both matchers. Two sets of white space are at work: around the
// identifier and after the last bar a tab, form feed or carriage return passes, but a vertical tab
// or U+00A0 makes the line no row, although both are trimmed from a phase. Before the status word
// two asterisks pass, but three do not, nor do asterisks followed by a space.
TEST(RequirementRow, OtherLinesAreSkipped) {
  // The carriage returns in place of the hyphen guard the letter case folding: 0x0D with bit 0x20
  // set is 0x2D, the hyphen, so folding the whole prefix that way would take "REQ\r7" for "req-7".
  // The Turkish dotless and dotted i (U+0131, U+0130) must likewise not fold to the i of Pending.
  const std::string lines[] = {
      "| REQ-4 | Export | v0.2 | In progress |",
      "| REQ-5 | v0.2 | Complete |",
      "| REQ-7a | Export | v0.2 | Complete |",
      "| REQ- 7 | Export | v0.2 | Complete |",
      "| REQ\r7 | Export | v0.2 | Complete |",
      "| req\r7 | Export | v0.2 | Complete |",
      "| REQ-8 | Export | v0.2 | \xe2\x9c\x85 Complete |",
      "| REQ-13 | Export | v0.2 | Complete | extra |",
      "| REQ-15 | Export | v0.2 | Complete",
      "| REQ-16 | Export | v0.2 | ***Complete*** |",
      "| REQ-17 | Export | v0.2 | ** Complete ** |",
      "| REQ-23 | Export | v0.2 | _Complete_ |",
      "| ID | Description | Phase | Status |",
      "|----|-------------|-------|--------|",
      "| REQ-27 | A | v0.1 | * Complete |",
      "| REQ-28 | A | v0.1 | ~~Complete~~ Pending |",
      "| **REQ-29** | A | v0.1 | Complete |",
      "| `REQ-29` | A | v0.1 | Complete |",
      "| REQ-30 | Export | v0.2 | Complete | |",
      "| REQ-1 | A | v0.1 | Complete |\v",
      "| REQ-1 | A | v0.1 | Complete |\xc2\xa0",
      "| REQ-1 | A | v0.1 | Complete | x",
      "| REQ-1\v| A | v0.1 | Complete |",
      "| REQ-1\xc2\xa0| A | v0.1 | Complete |",
      "| REQ-1 | A | v0.1 | Pend\xc4\xb1ng |",
      "| REQ-1 | A | v0.1 | Pend\xc4\xb0ng |",
      "| REQ-1 | A | v0.1 | Complete `a|b` |",
      "  | REQ-1 | A | v0.1 | Complete |",
      "\xef\xbb\xbf| REQ-1 | A | v0.1 | Complete |",
      "| REQ-1 | A | v0.1 | Compl\xe9"
      "te |",
      "|",
      "||",
      "",
      // Nothing after the identifier's bar but whitespace: no cell to search.
      "| REQ-1 |",
      "|REQ-12|  \t",
      "| REQ-1 ||",
  };
  for (const std::string& line : lines) {
    EXPECT_EQ(matchRequirementRow(line), std::nullopt) << line;
    EXPECT_EQ(captureRequirementRow(line), std::nullopt) << line;
  }
}

TEST(RequirementRow, ALongRunOfSpacesInThePhaseIsMatchedInOnePass) {
  const std::string head = "| REQ-1 | A | ";
  const std::string tail = " | Pending |";
  // The sizes add up to a line of exactly kMaxLineBytes. The x at either end keeps the spaces
  // inside the phase, where trimming must not touch them; a matcher that tried again from every
  // space would need quadratic time here.
  const std::string phase =
      "x" + std::string(lineReader::kMaxLineBytes - head.size() - tail.size() - 2, ' ') + "x";
  // The braced list compiles only while both matchers have the same function type.
  for (auto match : {matchRequirementRow, captureRequirementRow}) {
    auto row = match(head + phase + tail);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->phase, phase);
  }
}

TEST(TrimSpace, RemovesUnicodeWhiteSpaceUpToAnyOtherCharacter) {
  struct Case {
    std::string in, out;
  };
  // U+FEFF, like U+200B, is no white space and stops the trim. A lone 0xA0 is the second byte of
  // U+00A0 but means nothing by itself, so a trim that looked at single bytes would wrongly remove
  // it.
  const Case cases[] = {
      {" \t\n\v\f\rx\r\f\v\n\t ", "x"},
      {"\xc2\x85\xc2\xa0\xe1\x9a\x80x\xe2\x80\x80\xe2\x80\x8a", "x"},
      {"\xe2\x80\xa8\xe2\x80\xa9x\xe2\x80\xaf\xe2\x81\x9f\xe3\x80\x80", "x"},
      {"\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b"},  // zero width space stays
      {"\xef\xbb\xbfx", "\xef\xbb\xbfx"},
      {" \xa0x\xa0 ", "\xa0x\xa0"},                // a lone byte is no space
      {" \xe2\x80\xa0\x80 ", "\xe2\x80\xa0\x80"},  // nor is a space with a stray tail
      {"\xc2\xa0", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimSpace(c.in), c.out) << c.in;
    EXPECT_EQ(reference::trim(c.in), c.out) << c.in;
  }
}

// Every code point, and every byte and pair of bytes that is no valid UTF-8,
// on either side of a character that is never white space and of one that
// trimming stops at: trimSpace takes exactly what the reference trim, a plain
// decoder and a set of the white space code points, takes.
TEST(TrimSpace, TakesWhatTheReferenceTakesForEveryCodePointAndByte) {
  // Puts the character on both sides, twice in front, at the end, and alone, where the whole text
  // may vanish. The assertion returns only from this lambda, so a failure skips the remaining
  // arrangements of one character and the loops go on.
  auto expectSame = [](const std::string& around, const std::string& middle) {
    for (const std::string& text :
         {around + middle + around, around + around + middle, middle + around, around}) {
      ASSERT_EQ(trimSpace(text), reference::trim(text)) << ::testing::PrintToString(text);
    }
  };
  std::size_t spaces = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates have no valid UTF-8 form: appendUtf8 would write three bytes that decodeUtf8
    // refuses.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string encoded;
    reference::appendUtf8(encoded, cp);
    expectSame(encoded, "x");
    spaces += reference::trim(encoded).empty();
  }
  // Guards the reference itself: exactly as many code points must trim to nothing as its set
  // holds, so the comparison cannot pass because neither side trims anything.
  EXPECT_EQ(spaces, reference::whiteSpace().size());
  // No byte from 0x80 up is valid by itself, so trimming must stop at it and keep the space that
  // follows it in the middle text.
  for (int first = 0x80; first < 0x100; ++first) {
    expectSame(std::string(1, static_cast<char>(first)), " x");
    // The pairs include whole characters such as C2 A0 and broken ones. A0 C2 written twice reads
    // A0 C2 A0 C2, with a U+00A0 inside, yet nothing may go, since stray bytes stand at both ends.
    for (int second = 0; second < 0x100; ++second) {
      expectSame(std::string{static_cast<char>(first), static_cast<char>(second)}, "\xe2\x80\x8b");
    }
  }
}

TEST(ParseRequirements, KeepsRowsInFileOrderAndSkipsTheRest) {
  TempDir dir;
  // Covers CRLF and LF endings in one file, a row inside a code fence, which counts like any
  // other, a repeated identifier, which is kept, and a last row without a line feed.
  const std::string path = dir.write("REQUIREMENTS.md",
                                     "# Requirements\r\n"
                                     "| ID | Description | Phase | Status |\r\n"
                                     "|----|-------------|-------|--------|\r\n"
                                     "| REQ-2 | B | v0.2 | Pending |\r\n"
                                     "| REQ-1 | A | v0.1 | In progress |\r\n"
                                     "| REQ-1 | A | v0.1 | complete |\r\n"
                                     "```\n| REQ-2 | B | v0.3 | Complete |\n```\n"
                                     "|REQ-4|D|v0.4|Complete|\n"
                                     "| REQ\r5 | E | v0.5 | Complete |\n"
                                     "| req\r5 | E | v0.5 | Pending |\n"
                                     "| REQ-3 | C | v0.3 | Pending |");
  requirementsResult got = parseRequirements(path);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.rows, (std::vector<reqRow>{{"REQ-2", "v0.2", "Pending"},
                                           {"REQ-1", "v0.1", "Complete"},
                                           {"REQ-2", "v0.3", "Complete"},
                                           {"REQ-4", "v0.4", "Complete"},
                                           {"REQ-3", "v0.3", "Pending"}}));
}

// Only a line feed ends a line, so both rows merge into one: the identifier comes from the first
// cell, the phase and status from the last two.
TEST(ParseRequirements, CarriageReturnsAloneMakeOneLine) {
  TempDir dir;
  const std::string path = dir.write(
      "REQUIREMENTS.md", "| REQ-1 | A | v0.1 | Pending |\r| REQ-2 | B | v0.2 | Complete |\r");
  EXPECT_EQ(parseRequirements(path).rows, (std::vector<reqRow>{{"REQ-1", "v0.2", "Complete"}}));
}

TEST(ParseRequirements, ErrorsDropTheRowsReadSoFar) {
  TempDir dir;
  const std::string row = "| REQ-1 | A | v0.1 | Pending |\n";
  // 1 << 20 is 1048576 bars, one byte over the limit. The two good rows before them must not be
  // returned along with the error.
  requirementsResult got =
      parseRequirements(dir.write("long.md", row + row + std::string(1 << 20, '|')));
  EXPECT_EQ(got.error, "line 3 is too long (more than 1048575 bytes)");
  EXPECT_TRUE(got.rows.empty());

  // The line number counts every line before the long one, hundreds of
  // blocks of 64 bytes of them: lines of 64 bytes, whose line feeds stand at
  // the same place in every block, rows among other lines, and short lines.
  struct Before {
    const char* what;
    std::string line;
    int count;
  };
  // The row is 30 characters, so 33 spaces and a line feed make 64 bytes. The third entry holds
  // four lines, so 500 of them put the long line at 2001.
  const Before befores[] = {
      {"lines of 64 bytes", std::string(63, 'x') + "\n", 1000},
      {"rows of 64 bytes", "| REQ-1 | A | v0.1 | Pending |" + std::string(33, ' ') + "\n", 700},
      {"rows and prose", row + "prose\n\n" + std::string(40, '-') + "\n", 500},
      {"empty lines", "\n", 20000},
  };
  for (const Before& b : befores) {
    std::string content;
    for (int i = 0; i < b.count; ++i) content += b.line;
    // Counted from the content, because one repetition may hold several lines.
    const std::size_t lines =
        static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    got = parseRequirements(dir.write("long.md", content + std::string(1 << 20, '|')));
    EXPECT_EQ(got.error,
              "line " + std::to_string(lines + 1) + " is too long (more than 1048575 bytes)")
        << b.what;
    EXPECT_TRUE(got.rows.empty()) << b.what;
  }

  got = parseRequirements(dir.path() + "/missing.md");
  EXPECT_EQ(got.error, "open " + dir.path() + "/missing.md: no such file or directory");
  EXPECT_TRUE(got.rows.empty());

  // A file without a single row is no error; only the rows are empty.
  got = parseRequirements(dir.write("empty.md", "# nothing here\n"));
  EXPECT_EQ(got.error, "");
  EXPECT_TRUE(got.rows.empty());
}

// Lines made from the pieces of requirement rows.
std::string generatedRow(linePieces& g) {
  auto spaces = [&] { return g.spaces("\t\n\f\r ", 3); };
  auto cell = [&] {
    // Some cells mislead on purpose: " a\" puts a backslash before the bar, and "\n" breaks the
    // line in two once the text is read as a file.
    return g.pick({"", " ", "x", " Parse input ", "v0.1", " a\\", "`a", "\xff", "\xc2\xa0", "*",
                   "Complete", "\xe2\x80\x94", "\r", "\v", "\n"});
  };
  std::string line = g.piece({"|"}, {" |", "\xef\xbb\xbf|", "x|", ""}) + spaces();
  line += g.piece({"REQ-", "req-", "Req-"},
                  {"REQ", "RE Q-", "REQ_", "**REQ-", "REQ\xc2\xa0-", "REQ\r", "req\r"});
  line += g.piece({"1", "42", "007", "1234567890123"}, {"", "7a", " 7", "\xd9\xa1"}) + spaces();
  line += g.piece({"|"}, {"", "\\", "\v|", "\xc2\xa0|"});
  // With no cell added here, the line usually has too few cells and is refused, like the REQ-5
  // line above.
  for (int n = g.upTo(3); n > 0; --n) line += cell() + "|";
  line += spaces() + cell() + spaces() + g.piece({"|"}, {"", "||", "x"}) + spaces();
  line += g.piece({"", "*", "**"}, {"***", " *", "~~", "_", "\xe2\x9c\x85 "});
  line += g.piece({"Complete", "Pending", "COMPLETE", "pending", "cOmPlEtE"},
                  {"Complet", "Pend\xc4\xb1ng", "In progress", "Compl\xe9te"});
  line += g.piece({"", "*", "**", "***", " review", "d in v0.2", "x", "\xa0"}, {" |x", "`a|b`"});
  line += g.piece({"|"}, {"", "| |", "|x", "||"}) + spaces();
  line += g.piece({""}, {"\v", "\xc2\xa0", "x", "|"});
  return line;
}

// This compares the matchers only with each other; a mistake common to both shows up only in the
// hand-written cases above.
TEST(RequirementRow, TheHandCheckAgreesWithRe2OnGeneratedLines) {
  expectAgreementOnGeneratedLines(20240601, generatedRow, matchRequirementRow,
                                  captureRequirementRow);
}

// The same lines as a table read from a file, through the reader's own path:
// the line search, the row scan's word-at-a-time checks and the hand-over of
// each row, across many refills of the buffer.
TEST(ParseRequirements, ReadsWhatRe2FindsInAGeneratedTable) {
  TempDir dir;
  const std::string content = generatedDocument(20261220, generatedRow, 3 << 20);
  std::vector<reqRow> want;
  // The expected rows come from splitLines and captureRequirementRow alone, so they do not depend
  // on the reader being tested.
  for (const std::string& line : splitLines(content)) {
    if (auto row = captureRequirementRow(line)) want.push_back(*row);
  }
  const requirementsResult got = parseRequirements(dir.write("table.md", content));
  ASSERT_EQ(got.error, "");
  // Makes sure that the generator produced plenty of rows; two nearly empty lists would agree
  // without proving much.
  EXPECT_GT(want.size(), 1000u);
  EXPECT_EQ(got.rows, want);
}

}  // namespace
}  // namespace plumbline
