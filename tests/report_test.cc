#include "report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "memory_file.h"
#include "report_lines.h"

namespace plumbline {
namespace {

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

// The sort moves the entries through the memory it is given and then through
// fresh memory, none of which may be read before it is written, so it starts
// as garbage: spans that start at odd addresses, one too small for a word, two
// side by side; and spans the first of which holds the first part the sort
// splits the entries into and all but one word of the second.
TEST(DriftReport, SortsThroughTheRoomItIsGivenAndFreshMemoryBeyondIt) {
  std::mt19937 random(3);
  auto direction = [&random] { return random() % 2 == 0 ? kForward : kReverse; };
  std::vector<std::pair<std::string, driftDirection>> entries;
  for (int i = 0; i < 40000; ++i) {
    const char* prefix = random() % 5 == 0 ? "req-" : "REQ-";
    entries.push_back({prefix + std::to_string(random() % 3000000), direction()});
  }
  std::vector<char> memory(100001, '\x5a');
  const std::vector<std::span<char>> odd = {
      {memory.data() + 99998, 3}, {memory.data() + 1, 30001}, {memory.data() + 30002, 69996}};
  driftReport report;
  for (const auto& [id, dir] : entries) report.add(id, dir);
  report.sort(odd);
  EXPECT_EQ(linesOf(report), stablySortedLines(entries));

  // Three parts of 6,000 (REQ-100..., REQ-200..., REQ-300...), shuffled.
  constexpr std::size_t kPart = 6000;
  entries.clear();
  for (const char* first : {"100", "200", "300"}) {
    for (std::size_t i = 0; i < kPart; ++i) {
      std::string n = std::to_string(i);
      entries.push_back(
          {"REQ-" + std::string(first) + std::string(4 - n.size(), '0') + n, direction()});
    }
  }
  std::shuffle(entries.begin(), entries.end(), random);
  std::vector<std::uint32_t> words(3 * kPart + 16, 0x5a5a5a5a);
  char* bytes = reinterpret_cast<char*>(words.data());
  const std::size_t firstBytes = (2 * kPart - 1) * sizeof(std::uint32_t);
  const std::vector<std::span<char>> tight = {
      {bytes, firstBytes}, {bytes + firstBytes, words.size() * sizeof(std::uint32_t) - firstBytes}};
  driftReport parts;
  for (const auto& [id, dir] : entries) parts.add(id, dir);
  parts.sort(tight);
  EXPECT_EQ(linesOf(parts), stablySortedLines(entries));
}

// Identifiers in a table's own order come in few ascending runs of bytes,
// which are merged: numbered without leading zeros, one run for each length;
// with them, one run; and these with repeats whose lines keep their order.
TEST(DriftReport, RunsOfIdentifiersInOrderAreMergedStably) {
  auto numbered = [](int count, int width, bool repeats) {
    std::vector<std::pair<std::string, driftDirection>> entries;
    for (int i = 1; i <= count; ++i) {
      std::string n = std::to_string(i);
      if (n.size() < static_cast<std::size_t>(width)) n.insert(0, width - n.size(), '0');
      entries.push_back({"REQ-" + n, i % 3 == 0 ? kReverse : kForward});
      if (repeats && i % 7 == 0) entries.push_back({"REQ-" + n, i % 2 == 0 ? kReverse : kForward});
    }
    return entries;
  };
  const std::vector<std::vector<std::pair<std::string, driftDirection>>> tables = {
      numbered(30000, 0, false), numbered(30000, 0, true), numbered(30000, 5, true),
      numbered(5000, 0, true), numbered(600, 0, true)};
  for (const auto& entries : tables) {
    EXPECT_EQ(sortedLines(entries), stablySortedLines(entries)) << entries.size();
  }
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
    ASSERT_GT(want.size(), 2 * bufferedOutput::kBytes);

    MemoryFile file;
    std::vector<char> bytes(bufferedOutput::kBytes);
    bufferedOutput out(file.fd(), bytes.data());
    writeDriftLines(report, out);
    out.flush();
    const std::string got = file.contents();
    EXPECT_EQ(got, want) << ids[1];
  }
}

}  // namespace
}  // namespace plumbline
