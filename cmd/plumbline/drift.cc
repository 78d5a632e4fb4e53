#include "drift.h"

#include <algorithm>
#include <cstring>

#include "patterns.h"
#include "quote.h"
#include "requirements.h"
#include "roadmap.h"

namespace plumbline {

const RE2 phaseTokenRe("v0\\.\\d+", patternOptions());

std::vector<std::string> reqRow::milestoneVersions() const {
  std::vector<std::string> versions;
  std::string_view token[1];
  std::size_t from = 0;
  while (from < phase.size() && matchPattern(phaseTokenRe, phase, from, token)) {
    from = static_cast<std::size_t>(token[0].data() - phase.data()) + token[0].size();
    if (std::find(versions.begin(), versions.end(), token[0]) == versions.end()) {
      versions.emplace_back(token[0]);
    }
  }
  return versions;
}

std::string_view nextMilestoneVersion(std::string_view phase, std::size_t& from) {
  for (std::size_t at = from; at + 3 < phase.size(); ++at) {
    if (phase[at] != 'v' || phase[at + 1] != '0' || phase[at + 2] != '.' ||
        !isDigit(phase[at + 3])) {
      continue;
    }
    std::size_t end = at + 4;
    while (end < phase.size() && isDigit(phase[end])) ++end;
    from = end;
    return phase.substr(at, end - at);
  }
  from = phase.size();
  return {};
}

// A version that appears twice is looked up twice, which changes nothing: the
// row names a completed milestone as soon as one of its versions is found.
std::optional<driftEntry> judgeRow(const reqRowView& row, const completedMilestones& completed) {
  bool namesCompleted = false;
  std::size_t from = 0;
  std::string key;
  while (!namesCompleted) {
    const std::string_view version = nextMilestoneVersion(row.phase, from);
    if (version.empty()) break;
    key.assign(version);
    namesCompleted = completed.contains(key);
  }
  const bool isComplete =
      row.status.size() == 8 && std::memcmp(row.status.data(), "Complete", 8) == 0;
  if (namesCompleted == isComplete) return std::nullopt;
  const std::string id(row.id), status(row.status);
  if (namesCompleted) return driftEntry{id, status, "Complete", "forward"};
  return driftEntry{id, status, "Pending (milestone not COMPLETE in ROADMAP)", "reverse"};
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
  for (const reqRowView row : table.rows) {
    if (auto entry = judgeRow(row, roadmap.milestones)) entries.push_back(std::move(*entry));
  }
  const std::size_t consistent = table.rows.size() - entries.size();
  return {driftLines(std::move(entries)), consistent, {}};
}

}  // namespace plumbline
