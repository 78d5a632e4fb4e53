#include "drift.h"

#include <algorithm>

#include "patterns.h"
#include "quote.h"
#include "requirements.h"
#include "roadmap.h"

namespace plumbline {

const RE2 phaseTokenRe("v0\\.\\d+", patternOptions());

std::vector<std::string> reqRow::milestoneVersions() const {
  std::vector<std::string> versions;
  re2::StringPiece token;
  std::size_t from = 0;
  while (from < phase.size() &&
         phaseTokenRe.Match(phase, from, phase.size(), RE2::UNANCHORED, &token, 1)) {
    from = static_cast<std::size_t>(token.data() - phase.data()) + token.size();
    const std::string_view text(token);
    if (std::find(versions.begin(), versions.end(), text) == versions.end()) {
      versions.emplace_back(text);
    }
  }
  return versions;
}

std::optional<driftEntry> judgeRow(const reqRow& row, const completedMilestones& completed) {
  bool namesCompleted = false;
  for (const std::string& version : row.milestoneVersions()) {
    if (completed.contains(version)) {
      namesCompleted = true;
      break;
    }
  }
  const bool isComplete = row.status == "Complete";
  if (namesCompleted && !isComplete) return driftEntry{row.id, row.status, "Complete", "forward"};
  if (!namesCompleted && isComplete) {
    return driftEntry{row.id, row.status, "Pending (milestone not COMPLETE in ROADMAP)", "reverse"};
  }
  return std::nullopt;
}

std::vector<std::string> driftLines(std::vector<driftEntry> entries) {
  // std::string compares its bytes as unsigned values, a prefix first.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const driftEntry& a, const driftEntry& b) { return a.id < b.id; });
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (const driftEntry& e : entries) {
    lines.push_back("  " + e.id + ": status=" + e.current + ", expected=" + e.want +
                    " (direction=" + e.dir + ")");
  }
  return lines;
}

verifyResult verify(const std::string& roadmapPath, const std::string& requirementsPath) {
  roadmapResult roadmap = parseRoadmap(roadmapPath);
  if (!roadmap.error.empty()) {
    return {{}, 0, "parse roadmap " + quote(roadmapPath) + ": " + roadmap.error};
  }
  requirementsResult table = parseRequirements(requirementsPath);
  if (!table.error.empty()) {
    return {{}, 0, "parse requirements " + quote(requirementsPath) + ": " + table.error};
  }
  if (table.rows.empty()) return {{}, 0, "no REQ rows found in " + requirementsPath};

  std::vector<driftEntry> entries;
  for (const reqRow& row : table.rows) {
    if (auto entry = judgeRow(row, roadmap.milestones)) entries.push_back(std::move(*entry));
  }
  const std::size_t consistent = table.rows.size() - entries.size();
  return {driftLines(std::move(entries)), consistent, {}};
}

}  // namespace plumbline
