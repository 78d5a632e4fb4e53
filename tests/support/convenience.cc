/*
 * Turns the readers and row rules, which hand out views one at a time, into calls that return
 * whole containers or single owned values. The forms without a buffer make a readBuffer and lend
 * its bytes to the forms that take one. Those pull from a reader until it stops, and only then ask
 * for its error, since the loop ends alike at the end of the document and on a failure.
 */
#include "convenience.h"

#include <algorithm>

#include "requirements.h"
#include "roadmap.h"
#include "row_scan.h"

namespace plumbline {

std::vector<std::string> milestoneVersions(const reqRow& row) {
  std::vector<std::string> versions;
  std::size_t from = 0;
  for (;;) {
    // Only `from` changes between rounds: the call moves it past the version found. A phase of
    // "v0.4, v0.3, v0.4" gives v0.4, v0.3.
    const std::string_view version = nextMilestoneVersion(row.phase, from);
    if (version.empty()) return versions;
    if (std::find(versions.begin(), versions.end(), version) == versions.end()) {
      versions.emplace_back(version);
    }
  }
}

void addAndSeal(completedVersions& versions, const completedMilestones& completed) {
  for (const std::string& version : completed) {
    std::size_t from = 0;
    // The first version found must be the whole text: "v0.3" passes, while "v0.3.1" yields "v0.3"
    // and is left out.
    if (nextMilestoneVersion(version, from) == version) versions.add(version);
  }
  versions.seal();
}

std::optional<driftDirection> judgeRow(const reqRowView& row,
                                       const completedMilestones& completed) {
  // Built and sealed anew on each call, so the cost grows with the whole set, not with the row.
  completedVersions versions;
  addAndSeal(versions, completed);
  return judgeRow(row, versions);
}

std::optional<reqRow> matchRequirementRow(std::string_view line) {
  reqRowView row;
  if (!rowScan::scanRow(line, rowScan::lineFeeds::possible, row)) return std::nullopt;
  return row.toRow();
}

roadmapResult parseRoadmap(std::string_view path) {
  readBuffer memory;
  return parseRoadmap(path, memory.bytes());
}

roadmapResult parseRoadmap(std::string_view path, readBufferSpan lent) {
  roadmapReader reader(path, lent);
  roadmapResult result;
  std::string_view version;
  while (reader.next(version)) result.milestones.emplace(version);
  // Drops the versions gathered before the failure, so a partial set is never returned.
  if (!reader.error().empty()) return {{}, reader.error()};
  return result;
}

requirementsResult parseRequirements(const std::string& path) {
  readBuffer memory;
  return parseRequirements(path, memory.bytes());
}

requirementsResult parseRequirements(const std::string& path, readBufferSpan lent) {
  tableReader table(path, lent);
  requirementsResult result;
  reqRowView row;
  while (table.next(row)) result.rows.push_back(row.toRow());
  if (!table.error().empty()) return {{}, table.error()};
  return result;
}

verifyResult verify(std::string_view roadmapPath, std::string_view requirementsPath) {
  readBuffer memory;
  return verify(roadmapPath, requirementsPath, memory.bytes());
}

std::string driftLine(const driftReport& report, std::size_t i) {
  // Declared apart so that it outlives the use of the id in appendDriftLine.
  driftReport::idScratch scratch;
  std::string line = "  ";
  appendDriftLine(line, report.id(i, scratch), report.direction(i));
  return line;
}

}  // namespace plumbline
