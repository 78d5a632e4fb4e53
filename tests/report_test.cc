#include "report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convenience.h"
#include "memory_file.h"
#include "report_lines.h"

namespace plumbline {
namespace {

// A buffer far smaller than the command's, so that a few thousand lines fill
// it many times.
constexpr std::size_t kOutputBytes = 64 * 1024;

using Strings = std::vector<std::string>;

// The report of entries added in this order, sorted.
Strings sortedLines(const std::vector<std::pair<std::string, driftDirection>>& entries) {
  driftReport report;
  for (const auto& [id, dir] : entries) report.add(id, dir);
  report.sort();
  return linesOf(report);
}

constexpr driftDirection kForward = driftDirection::forward;
constexpr driftDirection kReverse = driftDirection::reverse;
const std::string kForwardTail = ": status=Pending, expected=Complete (direction=forward)";
const std::string kReverseTail =
    ": status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) (direction=reverse)";

// The lines of `entries` in the order of their identifiers' bytes, the lines
// of one identifier in the order they came in.
Strings stablySortedLines(std::vector<std::pair<std::string, driftDirection>> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Strings lines;
  for (const auto& [id, dir] : entries) {
    lines.push_back("  " + id + (dir == kForward ? kForwardTail : kReverseTail));
  }
  return lines;
}

TEST(DriftReport, SortsByIdBytesAndFormats) {
  EXPECT_EQ(sortedLines({{"req-3", kForward},
                         {"REQ-2", kForward},
                         {"REQ-12", kReverse},
                         {"REQ-10", kForward},
                         {"REQ-2", kReverse},
                         {"REQ-1", kForward}}),
            (Strings{
                "  REQ-1: status=Pending, expected=Complete (direction=forward)",
                "  REQ-10: status=Pending, expected=Complete (direction=forward)",
                "  REQ-12: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
                "(direction=reverse)",
                "  REQ-2: status=Pending, expected=Complete (direction=forward)",
                "  REQ-2: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
                "(direction=reverse)",
                "  req-3: status=Pending, expected=Complete (direction=forward)",
            }));
  EXPECT_TRUE(sortedLines({}).empty());
  // What all identifiers share (here the case and the first digit) is kept
  // aside while the rest is sorted.
  EXPECT_EQ(sortedLines({{"req-19", kForward},
                         {"req-129", kReverse},
                         {"req-109", kForward},
                         {"req-19", kReverse}}),
            (Strings{"  req-109" + kForwardTail, "  req-129" + kReverseTail,
                     "  req-19" + kForwardTail, "  req-19" + kReverseTail}));
}

// An identifier of more than seven digits makes the report wide, whatever
// bits its eighth digit sets, and the narrow entries before it keep theirs.
TEST(DriftReport, AnEighthDigitWidensTheReportWhateverItsBits) {
  for (char last = '0'; last <= '9'; ++last) {
    const std::vector<std::pair<std::string, driftDirection>> entries = {
        {"REQ-9999999", kReverse},
        {std::string("REQ-1234567") + last, kForward},
        {"REQ-1", kForward}};
    EXPECT_EQ(sortedLines(entries), stablySortedLines(entries)) << last;
  }
}

// Upper case sorts before lower case letter by letter, whatever the digits;
// identifiers that cannot be packed (too many digits, other shapes, a byte
// next to the digits or beyond ASCII among them) sort among the others by
// their bytes too.
TEST(DriftReport, EveryUpperCaseLetterSortsBeforeItsLowerCase) {
  const Strings ids = {"req-0",
                       "REQ-99",
                       "rEQ-1",
                       "Req-5",
                       "REq-7",
                       "ReQ-3",
                       "REQ-0",
                       "reQ-2",
                       "rEq-4",
                       "req-00",
                       "REQ-",
                       "REQ-999999999999999",
                       "REQ-9a",
                       "REQ-12:4",
                       "REQ-1234/",
                       "REQ-12\xb3"
                       "4",
                       "R",
                       "REQ_7",
                       "REX-7",
                       "RFQ-12345",
                       "REQ+12345678",
                       "S-1",
                       "",
                       "req-99999999999999"};
  const Strings want = {"",
                        "R",
                        "REQ+12345678",
                        "REQ-",
                        "REQ-0",
                        "REQ-1234/",
                        "REQ-12:4",
                        "REQ-12\xb3"
                        "4",
                        "REQ-99",
                        "REQ-999999999999999",
                        "REQ-9a",
                        "REQ_7",
                        "REX-7",
                        "REq-7",
                        "RFQ-12345",
                        "ReQ-3",
                        "Req-5",
                        "S-1",
                        "rEQ-1",
                        "rEq-4",
                        "reQ-2",
                        "req-0",
                        "req-00",
                        "req-99999999999999"};
  // Those that are REQ- in some letter case and at most 14 digits.
  auto packable = [](const std::string& id) {
    return id.size() >= 5 && id.size() <= 18 && id[3] == '-' &&
           id.find_first_not_of("0123456789", 4) == std::string::npos &&
           std::string("REQreq").find(id[0]) != std::string::npos;
  };
  for (bool all : {false, true}) {
    std::vector<std::pair<std::string, driftDirection>> entries;
    Strings expected;
    for (const std::string& id : ids) {
      if (all || packable(id)) entries.push_back({id, kForward});
    }
    for (const std::string& id : want) {
      if (all || packable(id)) expected.push_back("  " + id + kForwardTail);
    }
    EXPECT_EQ(sortedLines(entries), expected) << all;
  }
}

// More than 16 lines, so that the sort cannot be stable by accident (a
// library may sort that few by insertion): lines with the same identifier
// keep their order, with packed identifiers that differ in few bits, with
// one that makes them differ in many, and with others among them.
TEST(DriftReport, LinesWithTheSameIdKeepTheirOrder) {
  const char* const ids[] = {"REQ-2", "REQ-10", "REQ-2", "req-2", "REQ-10", "REQ-2"};
  for (const std::string extra : {"", "req-99999999999999", "REQ-123456789012345678"}) {
    std::vector<std::pair<std::string, driftDirection>> entries;
    for (int i = 0; i < 40; ++i) {
      const std::string id = !extra.empty() && i % 9 == 4 ? extra : ids[i % 6];
      entries.push_back({id, (i * 7 + i / 6) % 3 == 0 ? kReverse : kForward});
    }
    EXPECT_EQ(sortedLines(entries), stablySortedLines(entries)) << extra;
  }
}

// Identifiers kept whole that share a long start, that are the start of one
// another, that hold a byte of 0 or of 0x80 and more where the eight bytes
// after the shared start end, and packed ones among them: in the order of
// their bytes, those of one identifier in the order they came in, added
// through either door.
TEST(DriftReport, IdentifiersKeptWholeSortByTheirBytes) {
  const std::string start = "REQ-20260000000";
  const Strings tails = {"1",
                         "10",
                         "1",
                         "2",
                         "",
                         std::string("1\0", 2),
                         std::string("1\0\0", 3),
                         "1\xff",
                         "19999999",
                         "199999990",
                         "1999999900",
                         "0",
                         "09"};
  std::vector<std::pair<std::string, driftDirection>> entries;
  for (std::size_t i = 0; i < tails.size(); ++i) {
    entries.push_back({start + tails[i], i % 3 == 0 ? kReverse : kForward});
  }
  for (const std::string packed : {"REQ-1", "req-2", "REQ-999"})
    entries.push_back({packed, kForward});
  EXPECT_EQ(sortedLines(entries), stablySortedLines(entries));
  driftReport rows;
  for (const auto& [id, dir] : entries) {
    if (id.find_first_not_of("0123456789", 4) == std::string::npos) rows.addRowId(id, dir);
  }
  rows.sort();
  std::vector<std::pair<std::string, driftDirection>> rowEntries;
  for (const auto& entry : entries) {
    if (entry.first.find_first_not_of("0123456789", 4) == std::string::npos)
      rowEntries.push_back(entry);
  }
  ASSERT_GT(rowEntries.size(), 10u);
  EXPECT_EQ(linesOf(rows), stablySortedLines(rowEntries));
}

// The lines as written through a buffered output are the lines of the
// report, each with its line feed: many more than the buffer holds, narrow,
// wide, and with identifiers kept whole among the packed ones.
TEST(DriftReport, WritesEveryLineThroughTheOutput) {
  const std::vector<std::vector<std::string>> tables = {{"REQ-1", "req-22", "REQ-3"},
                                                        {"REQ-1", "REQ-123456789", "req-4"},
                                                        {"REQ-1", "SPEC-9", "REQ-"}};
  for (const std::vector<std::string>& ids : tables) {
    driftReport report;
    for (int i = 0; i < 3000; ++i) {
      report.add(ids[static_cast<std::size_t>(i) % ids.size()] + std::to_string(i),
                 i % 3 == 0 ? kReverse : kForward);
    }
    report.sort();
    std::string want;
    for (const std::string& line : linesOf(report)) want += line + "\n";
    ASSERT_GT(want.size(), 2 * kOutputBytes);

    MemoryFile file;
    std::vector<char> bytes(kOutputBytes);
    bufferedOutput out(file.fd(), bytes);
    writeDriftLines(report, out);
    out.flush();
    const std::string got = file.contents();
    EXPECT_EQ(got, want) << ids[1];
  }
}

}  // namespace
}  // namespace plumbline
