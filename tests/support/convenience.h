// The command's rules through doors of convenience, for the tests, fuzzers
// and benchmarks alone: a whole document read into a container, one line
// matched as a row, a row judged against a set, a run with a read buffer of
// its own, a drift line as one text. Each is a few lines over the command's
// own entry points, and the command links none of them.
#ifndef PLUMBLINE_TESTS_SUPPORT_CONVENIENCE_H_
#define PLUMBLINE_TESTS_SUPPORT_CONVENIENCE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "drift.h"
#include "read_buffer.h"
#include "records.h"
#include "report.h"

namespace plumbline {

// The milestone versions that the roadmap marks COMPLETE. Membership is
// byte-for-byte equality: v0.3, v0.03 and v0.30 are three different versions.
using completedMilestones = std::unordered_set<std::string>;

// The distinct milestone versions named in the row's phase (v0. and one or
// more digits, each token taking all its digits), in order of first
// appearance.
std::vector<std::string> milestoneVersions(const reqRow& row);

// Adds to `versions` each of `completed` that a phase could name (any other
// is never named by a row), and seals it.
void addAndSeal(completedVersions& versions, const completedMilestones& completed);

// judgeRow against the completed versions of a set.
std::optional<driftDirection> judgeRow(const reqRowView& row, const completedMilestones& completed);

// The row a line yields, or nothing when it is not a requirement row; the
// line may hold line feeds, which `.` does not take.
std::optional<reqRow> matchRequirementRow(std::string_view line);

struct roadmapResult {
  completedMilestones milestones;
  std::string error;  // empty on success
};

// Reads the roadmap at `path` to its end with a roadmapReader. On a failed
// open or read, or an over-long line, returns no set and the line reading's
// error unchanged.
roadmapResult parseRoadmap(std::string_view path);
roadmapResult parseRoadmap(std::string_view path, readBufferSpan lent);

struct requirementsResult {
  std::vector<reqRow> rows;  // in the order of their lines
  std::string error;         // empty on success
};

// Reads the whole table at `path` with a tableReader. A document without rows
// is no error. On a failed open or read, or an over-long line, returns no rows
// and the line reading's error unchanged.
requirementsResult parseRequirements(const std::string& path);
requirementsResult parseRequirements(const std::string& path, readBufferSpan lent);

// verify through a read buffer of its own.
verifyResult verify(std::string_view roadmapPath, std::string_view requirementsPath);

// Drift line i as one text, indented and without a line feed.
std::string driftLine(const driftReport& report, std::size_t i);

}  // namespace plumbline

#endif  // PLUMBLINE_TESTS_SUPPORT_CONVENIENCE_H_
