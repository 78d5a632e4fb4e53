#include "roadmap.h"

#include "line_reader.h"
#include "patterns.h"

namespace plumbline {

const RE2 milestoneCompleteRe(
    "^##\\s*Milestone\\s+(v0\\.\\d+):.*\xe2\x80\x94\\s*\\*{0,2}[^*]*\\bCOMPLETE\\b[^*]*\\*{0,2}",
    patternOptions());

namespace {

// Only a line that starts with two number signs, optional whitespace and the
// word Milestone can match.
bool mayBeHeading(std::string_view line) {
  if (!line.starts_with("##")) return false;
  std::size_t at = 2;
  while (at < line.size() && isPatternSpace(line[at])) ++at;
  return line.substr(at).starts_with("Milestone");
}

}  // namespace

std::optional<std::string_view> captureMilestoneHeading(std::string_view line) {
  if (!mayBeHeading(line)) return std::nullopt;
  std::string_view groups[2];
  if (!matchPattern(milestoneCompleteRe, line, 0, groups)) return std::nullopt;
  return groups[1];
}

// Capturing submatches makes RE2 run its slower engines over the line, so the
// fast DFA only tells whether the line matches. The version then follows from
// the start of the line alone: the number signs, whitespace, the word
// Milestone and whitespace come first, and the version runs up to the colon.
std::optional<std::string_view> matchMilestoneHeading(std::string_view line) {
  if (!mayBeHeading(line) || !matchPattern(milestoneCompleteRe, line, 0)) return std::nullopt;
  std::size_t at = 2;
  while (isPatternSpace(line[at])) ++at;
  at += std::string_view("Milestone").size();
  while (isPatternSpace(line[at])) ++at;
  return line.substr(at, line.find(':', at) - at);
}

roadmapResult parseRoadmap(const std::string& path) {
  LineReader reader(path);
  roadmapResult result;
  std::string_view line;
  while (reader.nextWithPrefix("##", line)) {
    if (auto version = matchMilestoneHeading(line)) result.milestones.emplace(*version);
  }
  if (!reader.error().empty()) return {{}, reader.error()};
  return result;
}

}  // namespace plumbline
