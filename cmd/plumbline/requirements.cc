#include "requirements.h"

#include "line_reader.h"
#include "patterns.h"

namespace plumbline {

const RE2 reqRowRe(
    "(?i)^\\|\\s*(REQ-\\d+)\\s*\\|.*\\|\\s*([^|]*?)\\s*\\|\\s*\\*{0,2}(Complete|Pending)\\*{0,2}"
    "[^|]*\\|\\s*$",
    patternOptions());

namespace {

bool isPatternSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether `bytes` is exactly the UTF-8 encoding of a white space character
// beyond ASCII (all of which take two or three bytes).
bool isWideSpace(std::string_view bytes) {
  static constexpr std::string_view kWideSpaces[] = {
      "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81",
      "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86",
      "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
      "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80",
  };
  for (std::string_view space : kWideSpaces) {
    if (bytes == space) return true;
  }
  return false;
}

bool isAsciiSpace(char c) { return isPatternSpace(c) || c == '\v'; }

// The length of the white space character that `text` starts with, or 0.
std::size_t leadingSpace(std::string_view text) {
  if (text.empty()) return 0;
  if (isAsciiSpace(text[0])) return 1;
  for (std::size_t n = 2; n <= 3 && n <= text.size(); ++n) {
    if (isWideSpace(text.substr(0, n))) return n;
  }
  return 0;
}

// The length of the white space character that `text` ends with, or 0. The
// last character is the one that starts at the last byte that is not a
// continuation byte; a wide space is only ever that whole character.
std::size_t trailingSpace(std::string_view text) {
  if (text.empty()) return 0;
  if (isAsciiSpace(text.back())) return 1;
  for (std::size_t n = 2; n <= 3 && n <= text.size(); ++n) {
    std::string_view tail = text.substr(text.size() - n);
    if (!isContinuation(static_cast<unsigned char>(tail[0]))) return isWideSpace(tail) ? n : 0;
  }
  return 0;
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  while (std::size_t n = leadingSpace(text)) text.remove_prefix(n);
  while (std::size_t n = trailingSpace(text)) text.remove_suffix(n);
  return text;
}

std::string normalizeStatus(std::string_view status) {
  std::string word(trimSpace(status));
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (i == 0 && c >= 'a' && c <= 'z') word[i] = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') word[i] = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

namespace {

// Only a line that starts with a bar and ends with one, but for trailing
// whitespace, can match.
bool mayBeRow(std::string_view line) {
  std::size_t last = line.size();
  while (last > 0 && isPatternSpace(line[last - 1])) --last;
  return last >= 2 && line[0] == '|' && line[last - 1] == '|';
}

std::string_view trimPatternSpace(std::string_view text) {
  while (!text.empty() && isPatternSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isPatternSpace(text.back())) text.remove_suffix(1);
  return text;
}

reqRow makeRow(std::string_view id, std::string_view phase, std::string_view status) {
  return reqRow{std::string(id), std::string(trimSpace(phase)), normalizeStatus(status)};
}

}  // namespace

std::optional<reqRow> captureRequirementRow(std::string_view line) {
  if (!mayBeRow(line)) return std::nullopt;
  re2::StringPiece groups[4];
  if (!reqRowRe.Match(line, 0, line.size(), RE2::UNANCHORED, groups, 4)) return std::nullopt;
  return makeRow(groups[1], groups[2], groups[3]);
}

// Capturing submatches makes RE2 run its slower engines over the line, so the
// fast DFA only tells whether the line matches. The groups then follow from
// the bars alone: nothing in the pattern but its five literal bars matches a
// bar, and only whitespace follows the last, so the identifier cell ends at
// the line's second bar, the status cell lies between its last two bars and
// the phase cell between the two before them. Each group is its cell less the
// pattern's whitespace at both ends; the status word follows at most two
// asterisks and is Complete or Pending by its first letter.
std::optional<reqRow> matchRequirementRow(std::string_view line) {
  if (!mayBeRow(line) || !reqRowRe.Match(line, 0, line.size(), RE2::UNANCHORED, nullptr, 0)) {
    return std::nullopt;
  }
  const std::size_t idEnd = line.find('|', 1);
  const std::size_t statusEnd = line.rfind('|');
  const std::size_t statusBegin = line.rfind('|', statusEnd - 1) + 1;
  const std::size_t phaseBegin = line.rfind('|', statusBegin - 2) + 1;
  const std::string_view id = trimPatternSpace(line.substr(1, idEnd - 1));
  const std::string_view phase =
      trimPatternSpace(line.substr(phaseBegin, statusBegin - 1 - phaseBegin));
  std::string_view status = trimPatternSpace(line.substr(statusBegin, statusEnd - statusBegin));
  while (status.front() == '*') status.remove_prefix(1);
  status = status.substr(0, (status.front() | 0x20) == 'c' ? 8 : 7);
  return makeRow(id, phase, status);
}

requirementsResult parseRequirements(const std::string& path) {
  LineReader reader(path);
  requirementsResult result;
  std::string_view line;
  while (reader.nextWithPrefix("|", line)) {
    if (auto row = matchRequirementRow(line)) result.rows.push_back(std::move(*row));
  }
  if (!reader.error().empty()) return {{}, reader.error()};
  return result;
}

}  // namespace plumbline
