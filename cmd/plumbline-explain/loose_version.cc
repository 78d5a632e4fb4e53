/*
 * Reads versions leniently and records them as offsets into their text. One function decides
 * whether a version starts at a given offset, and the search over a text asks it offset by offset.
 */
#include "loose_version.h"

#include "ascii.h"

namespace plumbline::explain {

namespace {

std::size_t digitRun(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end;
}

}  // namespace

// The text must be the one the offsets were taken from. Both V0.3 and 0.3 give v0.3.
std::string looseVersion::withSmallV(std::string_view text) const {
  std::string written(text.substr(v != 0 ? begin + 1 : begin, end - (v != 0 ? begin + 1 : begin)));
  return "v" + written;
}

looseVersion looseVersionAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  if (at > 0 && (isWordish(text[at - 1]) || text[at - 1] == '.')) return {};
  looseVersion version;
  version.begin = at;
  std::size_t digits = at;
  if (text[at] == 'v' || text[at] == 'V') {
    version.v = text[at];
    ++digits;
  }
  std::size_t end = digitRun(text, digits);
  if (end == digits) return {};
  version.major = text.substr(digits, end - digits);
  version.parts = 1;
  // A full stop counts only with a digit behind it, so v0.3. at the end of a sentence still reads
  // as v0.3.
  while (end + 1 < text.size() && text[end] == '.' && isDigit(text[end + 1])) {
    end = digitRun(text, end + 1);
    ++version.parts;
  }
  if (version.parts < 2) return {};
  if (end < text.size() && isWordish(text[end])) return {};
  version.end = end;
  return version;
}

looseVersion nextLooseVersion(std::string_view text, std::size_t& from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    const looseVersion version = looseVersionAt(text, at);
    if (!version.found()) continue;
    if (version.v != 0 || version.major == "0") {
      from = version.end;
      return version;
    }
    // Passes over a bare 1.5 whole: the loop's own step then lands on its end.
    at = version.end - 1;
  }
  from = text.size();
  return {};
}

}  // namespace plumbline::explain
