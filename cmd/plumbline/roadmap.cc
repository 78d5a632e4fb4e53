#include "roadmap.h"

#include "byte_scan.h"
#include "digits.h"
#include "line_reader.h"
#include "pattern_space.h"

namespace plumbline {

namespace {

// Only a line that starts with two number signs, optional whitespace and the
// word Milestone can match.
bool mayBeHeading(std::string_view line) {
  if (!line.starts_with("##")) return false;
  std::size_t at = 2;
  while (at < line.size() && isPatternSpace(line[at])) ++at;
  return line.substr(at).starts_with("Milestone");
}

bool isWordByte(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isEmDashAt(std::string_view line, std::size_t at) {
  return at + 3 <= line.size() && line[at] == '\xe2' && line[at + 1] == '\x80' &&
         line[at + 2] == '\x94';
}

// Whether the word COMPLETE stands at `at`, between ASCII word boundaries.
bool isCompleteAt(std::string_view line, std::size_t at) {
  return line.substr(at, 8) == "COMPLETE" && (at == 0 || !isWordByte(line[at - 1])) &&
         (at + 8 == line.size() || !isWordByte(line[at + 8]));
}

// Whether, after `from`, an em dash comes that the rest of the pattern
// follows: \s*, at most two asterisks, and then a run without asterisks that
// holds COMPLETE as a word. (What follows COMPLETE can always match nothing.)
// Two ways lead from a dash to that run. With no asterisk taken, the run
// starts right after the dash: \s* takes nothing and the run takes the
// whitespace. With one or two, \s* must take all the whitespace, the
// asterisks must be all that stand there (a third would end the run at once),
// and the run starts after them. Either run ends at the next asterisk, and
// may hold a line feed, which `[^*]` and `\s` match but `.` does not, so that
// a dash after a line feed does not count. (A line read never holds one; the
// fuzzers' lines may.) One pass from left to right keeps whether such a run is
// open at the current byte, so it is linear however many dashes the line holds.
// Where no run is open or about to open, only a dash can change that, and the
// bytes up to the next one are passed over many at a time (byte_scan.h).
bool completesAfter(std::string_view line, std::size_t from) {
  constexpr std::size_t kNone = std::string_view::npos;
  const char* const data = line.data();
  const char* const stop = data + line.size();
  bool open = false;         // a run that started after a dash is open here
  std::size_t next = kNone;  // where a run after a dash's asterisks starts
  bool dashes = true;        // `.*` reaches here: no line feed since `from`
  // Where the next byte that may start an em dash stands, from `at` on, or
  // the end of the line if there is none or a line feed comes first.
  auto nextDash = [&](std::size_t at) {
    const char* const dash = dashes ? findFirstByte(data + at, stop, '\xe2') : stop;
    if (findFirstByte(data + at, dash, '\n') != dash) return line.size();
    return static_cast<std::size_t>(dash - data);
  };
  for (std::size_t at = nextDash(from); at < line.size(); ++at) {
    if (at == next) {
      open = true;
      next = kNone;
    }
    const char c = line[at];
    if (c == '*') {
      open = false;
      if (next == kNone) at = nextDash(at + 1) - 1;
    } else if (c == 'C') {
      if (open && isCompleteAt(line, at)) return true;
    } else if (c == '\n') {
      dashes = false;
    } else if (dashes && isEmDashAt(line, at)) {
      // The dash's own bytes are neither asterisks nor the start of COMPLETE,
      // so the run may count as open from here.
      open = true;
      std::size_t stars = at + 3;
      while (stars < line.size() && isPatternSpace(line[stars])) ++stars;
      std::size_t end = stars;
      while (end < line.size() && end - stars < 3 && line[end] == '*') ++end;
      if (end - stars >= 1 && end - stars <= 2 && (end == line.size() || line[end] != '*')) {
        next = end;
      }
      at += 2;
    } else if (!open && next == kNone) {
      at = nextDash(at + 1) - 1;  // a byte that starts no dash
    }
  }
  return false;
}

}  // namespace

// Checked by hand, in time linear in the line's length, so that the command
// links no regular expression engine and has no pattern to compile when it
// starts. The tests hold this check to RE2 matching the pattern, on every
// case and on a large set of generated lines, and fuzz_matchers on any line.
//
// The number signs, whitespace, the word Milestone, whitespace, the version and
// its colon come first; `.*` then lets the em dash stand anywhere after them.
std::optional<std::string_view> matchMilestoneHeading(std::string_view line) {
  if (!mayBeHeading(line)) return std::nullopt;
  std::size_t at = 2;
  while (isPatternSpace(line[at])) ++at;
  at += std::string_view("Milestone").size();
  const std::size_t space = at;
  while (at < line.size() && isPatternSpace(line[at])) ++at;
  if (at == space || line.substr(at, 3) != "v0.") return std::nullopt;
  const std::size_t version = at;
  at += 3;
  const std::size_t digits = at;
  while (at < line.size() && isDigit(line[at])) ++at;
  if (at == digits || at == line.size() || line[at] != ':') return std::nullopt;
  if (!completesAfter(line, at + 1)) return std::nullopt;
  return line.substr(version, at - version);
}

bool roadmapReader::next(std::string_view& version) {
  std::string_view line;
  while (lines_.nextWithPrefix("##", line)) {
    if (const auto found = matchMilestoneHeading(line)) {
      version = *found;
      return true;
    }
  }
  return false;
}

}  // namespace plumbline
