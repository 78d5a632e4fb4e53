// The two line matchers on arbitrary bytes.
//
// Each matcher is checked by hand in the command and held here to its
// reference, RE2 matching the pattern and capturing its groups. The harness
// asserts for every input:
// - the hand matcher gives exactly what the reference gives;
// - on valid UTF-8, the pattern compiled in RE2's UTF-8 mode matches and
//   captures the same, which is what compiling in Latin-1 mode relies on;
// - a version is "v0." and digits, and lies inside the line;
// - a row's status is "Complete" or "Pending", its id is REQ- (any case) and
//   digits, and its id and phase are texts of the line; the phase holds no
//   bar and no pattern white space at either end;
// - trimSpace takes from the input, as arbitrary bytes, exactly what the
//   reference trim takes (a plain decoder and a set of the white space code
//   points).
// The input is taken whole as one line, line feeds and all, which is more than
// the readers ever hand the matchers.
#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "convenience.h"
#include "pattern_space.h"
#include "patterns.h"
#include "requirements.h"
#include "roadmap.h"
#include "trim.h"
#include "utf8.h"

namespace {

using plumbline::isPatternSpace;
using plumbline::reqRow;

bool isDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool liesInside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

RE2::Options utf8Options() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

void checkHeading(std::string_view line, bool utf8) {
  const auto fast = plumbline::matchMilestoneHeading(line);
  const auto reference = plumbline::captureMilestoneHeading(line);
  FUZZ_CHECK(fast == reference);
  if (fast) {
    FUZZ_CHECK(fast->substr(0, 3) == "v0.");
    FUZZ_CHECK(isDigits(fast->substr(3)));
    FUZZ_CHECK(liesInside(*fast, line));
  }
  if (utf8) {
    static const RE2 headingUtf8(plumbline::milestoneCompleteRe.pattern(), utf8Options());
    FUZZ_CHECK(headingUtf8.ok());
    std::string_view groups[2];
    const bool matched = plumbline::matchPattern(headingUtf8, line, 0, groups);
    FUZZ_CHECK(matched == fast.has_value());
    if (matched) FUZZ_CHECK(groups[1] == *fast);
  }
}

void checkRow(std::string_view line, bool utf8) {
  const auto fast = plumbline::matchRequirementRow(line);
  const auto reference = plumbline::captureRequirementRow(line);
  FUZZ_CHECK(fast == reference);
  if (fast) {
    const reqRow& row = *fast;
    FUZZ_CHECK(row.status == "Complete" || row.status == "Pending");
    FUZZ_CHECK(row.id.size() > 4 && (row.id[0] | 0x20) == 'r' && (row.id[1] | 0x20) == 'e' &&
               (row.id[2] | 0x20) == 'q' && row.id[3] == '-' && isDigits(row.id.substr(4)));
    FUZZ_CHECK(line.find(row.id) != std::string_view::npos);
    FUZZ_CHECK(line.find(row.phase) != std::string_view::npos);
    FUZZ_CHECK(row.phase.find('|') == std::string::npos);
    FUZZ_CHECK(row.phase.empty() ||
               (!isPatternSpace(row.phase.front()) && !isPatternSpace(row.phase.back())));
  }
  if (utf8) {
    static const RE2 rowUtf8(plumbline::reqRowRe.pattern(), utf8Options());
    FUZZ_CHECK(rowUtf8.ok());
    std::string_view groups[4];
    const bool matched = plumbline::matchPattern(rowUtf8, line, 0, groups);
    FUZZ_CHECK(matched == fast.has_value());
    if (matched) {
      FUZZ_CHECK(groups[1] == fast->id);
      FUZZ_CHECK(reference::trim(groups[2]) == fast->phase);
      FUZZ_CHECK(reference::statusWord(groups[3]) == fast->status);
    }
  }
}

// The trim on arbitrary bytes. Where the two are the same
// as views, they are the same stretch of the input.
void checkTrim(std::string_view text) {
  const std::string_view trimmed = plumbline::trimSpace(text);
  const std::string_view want = reference::trim(text);
  FUZZ_CHECK(trimmed == want);
  FUZZ_CHECK(trimmed.empty() || trimmed.data() == want.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const bool utf8 = reference::isValidUtf8(line);
  checkHeading(line, utf8);
  checkRow(line, utf8);
  checkTrim(line);
  return 0;
}
