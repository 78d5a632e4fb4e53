#include "drift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convenience.h"
#include "patterns.h"
#include "report_lines.h"
#include "temp_dir.h"

namespace plumbline {
namespace {

using Strings = std::vector<std::string>;

TEST(MilestoneVersions, TakesEachTokenWholeOnceInOrder) {
  struct Case {
    std::string phase;
    Strings versions;
  };
  const Case cases[] = {
      {"v0.2, v0.3", {"v0.2", "v0.3"}},
      {"v0.1-v0.3", {"v0.1", "v0.3"}},
      {"v0.2.1", {"v0.2"}},
      {"Phase 3 (v0.3)", {"v0.3"}},
      {"xv0.3y", {"v0.3"}},
      {"V0.3", {}},
      {"v0.", {}},
      {"v0.3 v0.3 v0.2", {"v0.3", "v0.2"}},
      {"v0.1v0.2", {"v0.1", "v0.2"}},
      {"v0.12.3", {"v0.12"}},
      {"v10.3", {}},
      {"v0.03 v0.3", {"v0.03", "v0.3"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(milestoneVersions(reqRow{"REQ-1", c.phase, "Pending"}), c.versions) << c.phase;
    EXPECT_EQ(captureMilestoneVersions(c.phase), c.versions) << c.phase;
  }
}

// The scan by hand finds what phaseTokenRe finds, on phases made of the
// pieces that tokens are made of; and milestoneVersions keeps the first of
// each.
TEST(MilestoneVersions, TheScanByHandFindsTheTokensOfThePattern) {
  const char* const pieces[] = {"v", "0", ".", "1", "12", "v0.", "V0.", "x", " ", ",", "-", "9"};
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string phase;
    for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n) {
      phase += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    Strings scanned;
    std::size_t from = 0;
    for (std::string_view v; !(v = nextMilestoneVersion(phase, from)).empty();) {
      if (std::find(scanned.begin(), scanned.end(), v) == scanned.end()) scanned.emplace_back(v);
    }
    ASSERT_EQ(scanned, captureMilestoneVersions(phase)) << phase;
    ASSERT_EQ(scanned, milestoneVersions(reqRow{"REQ-1", phase, "Pending"})) << phase;
  }
}

TEST(JudgeRow, AppliesTheDriftRules) {
  // Versions of 15 digits and fewer are looked up as words, longer ones as
  // text, and a longer one is never taken for a completed one that its first
  // or its last digits make; the roadmap may also give a version that no
  // phase token can equal.
  const completedMilestones completed = {
      "v0.1", "v0.3", "v0.123456789012345", "v0.1234567890123456", "v0.7x", "w0.5"};
  struct Case {
    std::string phase, status;
    std::string dir;  // empty: consistent
  };
  const Case cases[] = {
      {"v0.2, v0.3", "Pending", "forward"},
      {"v0.1", "Pending", "forward"},
      {"v0.2, v0.3", "Complete", ""},
      {"v0.1, v0.2", "Complete", ""},
      {"v0.1, v0.2", "Pending", "forward"},
      {"v0.2", "Complete", "reverse"},
      {"v0.2", "Pending", ""},
      {"", "Complete", "reverse"},
      {"Phase 2", "Complete", "reverse"},
      {"", "Pending", ""},
      {"v0.10", "Complete", "reverse"},
      {"v0.10", "Pending", ""},
      {"v0.01", "Pending", ""},
      {"v0.123456789012345", "Pending", "forward"},
      {"v0.12345678901234", "Complete", "reverse"},
      {"v0.1234567890123456", "Pending", "forward"},
      {"v0.123456789012345 v0.1234567890123456", "Complete", ""},
      {"v0.12345678901234567", "Complete", "reverse"},
      {"v0.91234567890123456", "Complete", "reverse"},
      {"v0.98761234567890123456", "Complete", "reverse"},
      {"v0.9123456789012345", "Complete", "reverse"},
      {"v0.0123456789012345", "Complete", "reverse"},
      {"v0.7x", "Complete", "reverse"},
      {"v0.5", "Complete", "reverse"},
  };
  completedVersions versions;
  addAndSeal(versions, completed);
  for (const Case& c : cases) {
    for (const auto dir : {judgeRow({"REQ-1", c.phase, c.status}, completed),
                           judgeRow({"REQ-1", c.phase, c.status}, versions)}) {
      const std::string got = !dir ? "" : *dir == driftDirection::forward ? "forward" : "reverse";
      EXPECT_EQ(got, c.dir) << c.phase << " " << c.status;
    }
  }
}

// Versions added one by one, the first few kept in the object itself and
// more on the heap, each added several times and in no order, are looked up
// as the set of them would be.
TEST(CompletedVersions, HoldWhatTheSetOfThemHoldsHoweverManyAreAdded) {
  const std::string longVersion = "v0.1234567890123456";
  for (const int n : {0, 1, 16, 17, 40, 1000}) {
    completedVersions versions;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < n; ++i) versions.add("v0." + std::to_string((i * 7 + round) % n));
    }
    versions.add(longVersion);
    versions.seal();
    for (int i = 0; i < n + 20; ++i) {
      const std::string version = "v0." + std::to_string(i);
      EXPECT_EQ(versions.contains(version), i < n) << n << " " << version;
      EXPECT_FALSE(versions.contains("v0.0" + std::to_string(i))) << n << " " << version;
    }
    EXPECT_TRUE(versions.contains(longVersion)) << n;
    EXPECT_FALSE(versions.contains(longVersion + "7")) << n;
  }
}

class VerifyTest : public ::testing::Test {
 protected:
  std::string roadmap(const std::string& text) { return dir_.write("ROADMAP.md", text); }
  std::string table(const std::string& text) { return dir_.write("REQUIREMENTS.md", text); }
  TempDir dir_;
};

TEST_F(VerifyTest, JudgesEveryRowAndCountsTheConsistentOnes) {
  verifyResult got = verify(roadmap("## Milestone v0.2: B \xe2\x80\x94 COMPLETE\n"),
                            table("| REQ-1 | A | v0.1 | Pending |\n"
                                  "| REQ-2 | B | v0.2 | Complete |\n"
                                  "| req-3 | C | v0.2 | Pending |\n"
                                  "| REQ-12 | D | v0.3 | Complete |\n"));
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.consistent, 2u);
  EXPECT_EQ(linesOf(got.drift),
            (Strings{"  REQ-12: status=Complete, expected=Pending (milestone not COMPLETE in "
                     "ROADMAP) (direction=reverse)",
                     "  req-3: status=Pending, expected=Complete (direction=forward)"}));
}

// More completed milestones than are looked through one by one: each is
// found, the first and the last of them too, and no version next to one of
// them is: with a digit more at either end, one fewer, or the last one
// changed. Versions of up to 15 digits are looked up as words, longer ones as
// text.
TEST_F(VerifyTest, FindsEachOfManyCompletedVersionsAndNoOther) {
  std::mt19937 random(28);
  auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (const std::size_t count : {9, 10, 33, 200}) {
    std::set<std::string> completed = {"v0.0", "v0.999999999999999"};
    while (completed.size() < count) {
      std::string version = "v0.";
      for (std::size_t n = below(18) + 1; n > 0; --n) version += static_cast<char>('0' + below(10));
      completed.insert(version);
    }
    std::set<std::string> others;
    for (const std::string& version : completed) {
      const std::string digits = version.substr(3);
      std::string changed = digits;
      changed.back() = static_cast<char>('0' + (changed.back() - '0' + 1) % 10);
      for (const std::string& near :
           {digits + "0", "9" + digits, changed, digits.substr(0, digits.size() - 1)}) {
        if (!near.empty() && !completed.contains("v0." + near)) others.insert("v0." + near);
      }
    }
    // Each completed version named by a Pending row, each other by a Complete
    // one, in a shuffled order; the identifiers sort as the rows stand.
    std::vector<std::pair<std::string, bool>> named;
    for (const std::string& v : completed) named.emplace_back(v, true);
    for (const std::string& v : others) named.emplace_back(v, false);
    std::shuffle(named.begin(), named.end(), random);
    std::vector<std::string> headings(completed.begin(), completed.end());
    std::shuffle(headings.begin(), headings.end(), random);
    std::string roadmapText;
    for (const std::string& v : headings) {
      roadmapText += "## Milestone " + v + ": M \xe2\x80\x94 COMPLETE\n";
    }
    std::string tableText;
    Strings want;
    for (std::size_t i = 0; i < named.size(); ++i) {
      char number[24];
      std::snprintf(number, sizeof number, "%05zu", i);
      const std::string id = std::string("REQ-") + number;
      const auto& [version, isCompleted] = named[i];
      tableText +=
          "| " + id + " | A | " + version + " | " + (isCompleted ? "Pending" : "Complete") + " |\n";
      want.push_back("  " + id +
                     (isCompleted ? ": status=Pending, expected=Complete (direction=forward)"
                                  : ": status=Complete, expected=Pending (milestone not COMPLETE "
                                    "in ROADMAP) (direction=reverse)"));
    }
    const verifyResult got = verify(roadmap(roadmapText), table(tableText));
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.consistent, 0u);
    EXPECT_EQ(linesOf(got.drift), want) << count << " completed";
  }
}

// The roadmap's error stands alone, whatever the table: one that is missing
// too is never reported (that it is never opened, fault_test sees).
TEST_F(VerifyTest, PutsEachErrorInItsDocumentsContext) {
  const std::string ok = table("| REQ-1 | A | v0.1 | Pending |\n");
  const std::string bad = dir_.path() + "/a\"b\nc";
  for (const std::string& requirements : {ok, dir_.path() + "/nada.md"}) {
    EXPECT_EQ(verify(bad, requirements).error, "parse roadmap \"" + dir_.path() +
                                                   "/a\\\"b\\nc\": open " + bad +
                                                   ": no such file or directory");
  }
  const std::string road = roadmap("");
  EXPECT_EQ(verify(road, dir_.path()).error,
            "parse requirements \"" + dir_.path() + "\": read " + dir_.path() + ": is a directory");
  const std::string none = dir_.write("none.md", "| ID | Phase | Status |\n");
  EXPECT_EQ(verify(road, none).error, "no REQ rows found in " + none);
  const std::string tooLong = dir_.write("long.md", std::string(1 << 20, 'x'));
  EXPECT_EQ(verify(tooLong, ok).error,
            "parse roadmap \"" + tooLong + "\": line 1 is too long (more than 1048575 bytes)");
}

}  // namespace
}  // namespace plumbline
