/*
 * Compiles the three patterns with one set of options and turns their matches into values. The
 * capture functions all go through matchPattern, which returns views into the searched text. A
 * heading's version is handed back as such a view, so the line must outlive it, while rows and
 * version lists hold copies.
 */
#include "patterns.h"

#include <algorithm>

#include "trim.h"

namespace plumbline {

RE2::Options patternOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return options;
}

// "## Milestone v0.3: Core — **COMPLETE**" gives v0.3; INCOMPLETE does not match, since \b wants a
// word boundary before the C.
const RE2 milestoneCompleteRe(
    "^##\\s*Milestone\\s+(v0\\.\\d+):.*\xe2\x80\x94\\s*\\*{0,2}[^*]*\\bCOMPLETE\\b[^*]*\\*{0,2}",
    patternOptions());

const RE2 reqRowRe(
    "(?i)^\\|\\s*(REQ-\\d+)\\s*\\|.*\\|\\s*([^|]*?)\\s*\\|\\s*\\*{0,2}(Complete|Pending)\\*{0,2}"
    "[^|]*\\|\\s*$",
    patternOptions());

const RE2 phaseTokenRe("v0\\.\\d+", patternOptions());

bool matchPattern(const RE2& re, std::string_view text, std::size_t from,
                  std::span<std::string_view> groups) {
  re2::StringPiece pieces[kMaxPatternGroups];
  const int n =
      static_cast<int>(groups.size() < kMaxPatternGroups ? groups.size() : kMaxPatternGroups);
  if (!re.Match(re2::StringPiece(text.data(), text.size()), from, text.size(), RE2::UNANCHORED,
                n > 0 ? pieces : nullptr, n)) {
    return false;
  }
  for (int i = 0; i < n; ++i) groups[i] = std::string_view(pieces[i].data(), pieces[i].size());
  return true;
}

std::optional<std::string_view> captureMilestoneHeading(std::string_view line) {
  std::string_view groups[2];
  if (!matchPattern(milestoneCompleteRe, line, 0, groups)) return std::nullopt;
  return groups[1];
}

std::optional<reqRow> captureRequirementRow(std::string_view line) {
  std::string_view groups[4];
  if (!matchPattern(reqRowRe, line, 0, groups)) return std::nullopt;
  // The pattern's \s strips only ASCII blanks, so trim still has work to do, for example on a
  // no-break space around the phase.
  return reqRow{std::string(groups[1]), std::string(reference::trim(groups[2])),
                reference::statusWord(groups[3])};
}

std::vector<std::string> captureMilestoneVersions(std::string_view phase) {
  std::vector<std::string> versions;
  std::string_view token[1];
  std::size_t from = 0;
  // A match is never empty, so `from` moves forward each time. In "v0.1, v0.12" it goes from 0 to
  // 4 and then to 11, the end.
  while (from < phase.size() && matchPattern(phaseTokenRe, phase, from, token)) {
    from = static_cast<std::size_t>(token[0].data() - phase.data()) + token[0].size();
    if (std::find(versions.begin(), versions.end(), token[0]) == versions.end()) {
      versions.emplace_back(token[0]);
    }
  }
  return versions;
}

}  // namespace plumbline
