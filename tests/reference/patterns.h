// The three patterns of the documents, compiled by RE2, and matching by them:
// the reference that the command's hand matchers are held to.
//
// The command compiles no pattern: matchMilestoneHeading, matchRequirementRow
// and nextMilestoneVersion are the patterns' compiled form, written by hand
// so that a run does no more than the match needs. This library is linked only
// into the tests, the fuzzers and the benchmarks, which hold the hand matchers
// to RE2 matching the patterns themselves. Change a pattern here and its hand
// matcher there, and the tests say whether the two still agree.
//
// The patterns are compiled in RE2's Latin-1 mode, so that every byte of a
// line is one character: a byte that is not valid UTF-8 is then an ordinary
// character that `.` and the negated classes match, as the document formats
// want, where RE2's UTF-8 mode would never match it. The patterns hold only
// ASCII and the em dash, written as its three UTF-8 bytes, so they mean the
// same in either mode. \s is tab, line feed, form feed, carriage return and
// space; \d and \b are ASCII-only; (?i) folds only ASCII letters here, since
// no Latin-1 letter folds to one.
#ifndef PLUMBLINE_TESTS_REFERENCE_PATTERNS_H_
#define PLUMBLINE_TESTS_REFERENCE_PATTERNS_H_

#include <re2/re2.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace plumbline {

// A completed milestone heading; group 1 is the version.
extern const RE2 milestoneCompleteRe;
// A requirement row; groups 1 to 3 are the identifier, the phase cell and the
// status word.
extern const RE2 reqRowRe;
// A milestone version token in a phase.
extern const RE2 phaseTokenRe;

RE2::Options patternOptions();

// The most groups matchPattern hands back: the whole match and three groups.
inline constexpr std::size_t kMaxPatternGroups = 4;

// Whether `re` matches somewhere in text[from, text.size()), leftmost-first,
// with text[0, from) as the context before it. On a match, groups[0] is the
// whole match and groups[i] the i-th group (empty and null when the group took
// no part), each a view into `text`; `groups` holds at most kMaxPatternGroups.
//
// This is the one place where RE2's text type meets std::string_view. RE2 up
// to 2022 has a StringPiece of its own; from 2023 on re2::StringPiece names
// absl::string_view, which on Debian is abseil's own type and converts neither
// to nor from std::string_view. Both are built from and read as a pointer and
// a size, so that is how they are passed here.
bool matchPattern(const RE2& re, std::string_view text, std::size_t from,
                  std::span<std::string_view> groups = {});

// What matchMilestoneHeading must give: the version of a line that
// milestoneCompleteRe matches, or nothing.
std::optional<std::string_view> captureMilestoneHeading(std::string_view line);

// What matchRequirementRow must give: the row of a line that reqRowRe
// matches, its phase trimmed and its status word made canonical by trim.h,
// or nothing.
std::optional<reqRow> captureRequirementRow(std::string_view line);

// What reqRow::milestoneVersions must give: the distinct texts of the
// successive matches of phaseTokenRe in `phase`, in order of first
// appearance.
std::vector<std::string> captureMilestoneVersions(std::string_view phase);

}  // namespace plumbline

#endif  // PLUMBLINE_TESTS_REFERENCE_PATTERNS_H_
