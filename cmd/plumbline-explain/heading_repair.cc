/*
 * Takes a heading apart from left to right and builds a mended copy beside the reasons.
 * explainHeading moves one offset along the line; up to the search for the completion word it may
 * return nothing, and after that it always returns an explanation. From there each step names what
 * it finds odd and appends the mended piece, so the steps must keep the order of the heading's
 * parts. The heading matcher has the last say on the copy.
 */
#include "heading_repair.h"

#include <array>
#include <cstddef>
#include <string>

#include "ascii.h"
#include "loose_version.h"
#include "pattern_space.h"
#include "roadmap.h"

namespace plumbline::explain {

namespace {

constexpr std::string_view kEmDash = "\xe2\x80\x94";
constexpr std::size_t kNone = std::string_view::npos;

struct dashKind {
  std::string_view bytes;
  std::string_view name;
};

// Dashes people type for the em dash, longest first.
constexpr std::array<dashKind, 5> kOtherDashes{{
    {"\xe2\x80\x93", "an en dash"},
    {"\xe2\x80\x95", "a horizontal bar"},
    {"\xe2\x88\x92", "a minus sign"},
    {"--", "two hyphens"},
    {"-", "a hyphen"},
}};

struct dashAt {
  std::size_t at = kNone;
  std::size_t size = 0;
  std::string_view name;  // empty for an em dash
};

// The dash that stands at `at`, if any: an em dash or one typed for it; a
// hyphen only where it joins no two words (in-progress, v0.3-rc).
dashAt dashStartingAt(std::string_view line, std::size_t at) {
  if (line.substr(at).starts_with(kEmDash)) return {at, kEmDash.size(), {}};
  for (const dashKind& kind : kOtherDashes) {
    if (!line.substr(at).starts_with(kind.bytes)) continue;
    if (kind.bytes[0] == '-') {
      const std::size_t end = at + kind.bytes.size();
      // In a run of hyphens only the first can start a dash, so lastDash, coming from the right,
      // does not take the second half of -- for a hyphen of its own.
      if (at > 0 && line[at - 1] == '-') continue;
      if (at > 0 && end < line.size() && isWordish(line[at - 1]) && isWordish(line[end])) continue;
    }
    return {at, kind.bytes.size(), kind.name};
  }
  return {};
}

// The last dash that ends at or before `to` and starts at or after `from`,
// only em dashes when `emOnly`.
dashAt lastDash(std::string_view line, std::size_t from, std::size_t to, bool emOnly) {
  // Goes from right to left byte by byte. A dash that starts before the limit but runs past it is
  // passed over, as are the inner bytes of a multi-byte dash, which start no dash.
  for (std::size_t at = to; at-- > from;) {
    const dashAt dash = dashStartingAt(line, at);
    if (dash.at == kNone || dash.at + dash.size > to) continue;
    if (emOnly && !dash.name.empty()) continue;
    return dash;
  }
  return {};
}

struct completion {
  std::size_t at = kNone;
  std::size_t size = 0;
};

// Steps back over white space, asterisks and underscores, then compares the whole run of letters
// there: not **COMPLETE** is caught, while a word that merely ends in those letters, such as knot,
// is not.
bool isNotBefore(std::string_view line, std::size_t at) {
  std::size_t end = at;
  while (end > 0 &&
         (isPatternSpace(line[end - 1]) || line[end - 1] == '*' || line[end - 1] == '_')) {
    --end;
  }
  std::size_t begin = end;
  while (begin > 0 && isAsciiLetter(line[begin - 1])) --begin;
  return equalsFolded(line.substr(begin, end - begin), "not");
}

// The first word COMPLETE or COMPLETED in capitals, or complete(d) in any
// case right after a dash, from `from` on; none after "not".
completion findCompletion(std::string_view line, std::size_t from) {
  // A candidate that fails a test is passed over and the search goes on, so the word Complete in a
  // title does not hide a COMPLETE further right.
  for (std::size_t at = from; at < line.size(); ++at) {
    if (!startsFolded(line.substr(at), "complete")) continue;
    if (at > 0 && isAsciiLetter(line[at - 1])) continue;
    const std::size_t run = letterRun(line.substr(at));
    // The word has 8 letters, or 9 with a d at offset 8: completely has 10, and completes ends in
    // the wrong letter.
    if (run != 8 && !(run == 9 && lowered(line[at + 8]) == 'd')) continue;
    if (isNotBefore(line, at)) continue;
    bool capitals = true;
    for (std::size_t i = at; i < at + run; ++i) capitals = capitals && isAsciiUpper(line[i]);
    // Goes back to the nearest letter, so that no letter may stand between the dash and the word:
    // Parser - complete passes, Parser - now complete does not.
    std::size_t plain = at;
    while (plain > from && !isAsciiLetter(line[plain - 1])) --plain;
    if (capitals || lastDash(line, plain, at, false).at != kNone) return {at, run};
  }
  return {};
}

std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && isPatternSpace(text.back())) text.remove_suffix(1);
  return text;
}
std::string_view trimmedBoth(std::string_view text) {
  while (!text.empty() && isPatternSpace(text.front())) text.remove_prefix(1);
  return trimmedRight(text);
}

std::string withoutAsterisks(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != '*') kept.push_back(c);
  }
  return kept;
}

std::string_view levelName(std::size_t hashes) {
  // Indexed by the number of signs. Entries 0 and 2 are blank because the caller returns on none
  // and asks for no name on two. The views point at string literals, so they outlive this local
  // array.
  constexpr std::array<std::string_view, 7> kNames{"",
                                                   "a level-one heading: use ##",
                                                   "",
                                                   "a level-three heading: use ##",
                                                   "a level-four heading: use ##",
                                                   "a level-five heading: use ##",
                                                   "a level-six heading: use ##"};
  return hashes < kNames.size() ? kNames[hashes] : "more than six number signs: use ##";
}

}  // namespace

std::optional<explanation> explainHeading(std::string_view line) {
  std::size_t at = 0;
  const bool bom = line.starts_with(kByteOrderMark);
  if (bom) at = kByteOrderMark.size();
  const std::size_t indent = indentOf(line.substr(at));
  at += indent;
  const std::size_t hashesBegin = at;
  while (at < line.size() && line[at] == '#') ++at;
  const std::size_t hashes = at - hashesBegin;
  if (hashes == 0) return std::nullopt;
  const std::size_t spaceBegin = at;
  while (at < line.size() && isPatternSpace(line[at])) ++at;
  const std::string_view spaceAfterHashes = line.substr(spaceBegin, at - spaceBegin);
  const std::size_t emphasisBegin = at;
  while (at < line.size() && at - emphasisBegin < 2 && (line[at] == '*' || line[at] == '_')) ++at;
  // At most two signs are taken; a third stays in front of the word, fails the test for Milestone
  // and so ends the matter with nothing.
  const std::string_view emphasis = line.substr(emphasisBegin, at - emphasisBegin);
  if (!startsFolded(line.substr(at), "milestone")) return std::nullopt;
  const std::string_view milestone = line.substr(at, 9);
  at += 9;
  if (at < line.size() && isAsciiLetter(line[at])) return std::nullopt;
  const completion word = findCompletion(line, at);
  if (word.at == kNone) return std::nullopt;

  explanation said;
  if (bom) said.addReason("the line begins with a byte order mark");
  if (indent > 0) said.addReason("the heading is indented");
  if (hashes != 2) said.addReason(levelName(hashes));
  if (!emphasis.empty()) {
    said.addReason(emphasis.size() == 2 ? "the heading is bold" : "the heading is in italics");
  }
  if (milestone != "Milestone") said.addReason("Milestone is written " + std::string(milestone));
  std::string fixed = "##";
  fixed.append(spaceAfterHashes).append("Milestone");

  // White space, the version and its colon.
  const std::size_t spaceBegin2 = at;
  bool oddSpace = false;
  // Takes a vertical tab and the two bytes of a UTF-8 no-break space as well, so that the version
  // behind them is still found. One of these anywhere has the whole stretch replaced by a single
  // space.
  for (;;) {
    if (at < line.size() && isPatternSpace(line[at])) {
      ++at;
    } else if (at < line.size() && line[at] == '\v') {
      oddSpace = true;
      ++at;
    } else if (line.substr(at).starts_with("\xc2\xa0")) {
      oddSpace = true;
      at += 2;
    } else {
      break;
    }
  }
  if (at == spaceBegin2 || oddSpace) {
    said.addReason(at == spaceBegin2 ? "no space after Milestone"
                                     : "white space after Milestone that is not a space or tab");
    fixed.push_back(' ');
  } else {
    fixed.append(line.substr(spaceBegin2, at - spaceBegin2));
  }
  const looseVersion version = looseVersionAt(line, at);
  // Versions such as v1.0 (major not 0) or v0.3.1 (three parts) have no milestone form to offer,
  // so the reasons found so far go back without a line. Past this test only the v can need
  // mending.
  if (!version.found() || !version.milestoneShape()) {
    said.addReason("only v0.N versions are recognised");
    return said;
  }
  const std::string small = version.withSmallV(line);
  if (version.v != 'v') {
    said.addReason(small + " is written " +
                   std::string(line.substr(version.begin, version.end - version.begin)));
  }
  fixed.append(small);
  at = version.end;
  // Looks ahead with an offset of its own: when no colon follows, at stays right behind the
  // version and the white space there is still copied with the later text.
  std::size_t colon = at;
  while (colon < line.size() && isPatternSpace(line[colon])) ++colon;
  if (colon < line.size() && line[colon] == ':') {
    if (colon > at) said.addReason("a space before the colon");
    at = colon + 1;
  } else {
    said.addReason("no colon after the version");
  }
  fixed.push_back(':');

  // The dash before COMPLETE, and what stands between them.
  std::size_t stretch = kNone;  // where the text between the dash and the word starts
  // word.at is never less than at here, since only white space, the version and its colon lie in
  // between and none of them can hold the word; the lengths below rely on that. An em dash wins
  // even when another dash stands closer to the word.
  const dashAt em = lastDash(line, at, word.at, true);
  if (em.at != kNone) {
    fixed.append(line.substr(at, em.at + em.size - at));
    stretch = em.at + em.size;
  } else if (const dashAt other = lastDash(line, at, word.at, false); other.at != kNone) {
    said.addReason(std::string(other.name) + ", not an em dash, before COMPLETE");
    fixed.append(line.substr(at, other.at - at)).append(kEmDash);
    stretch = other.at + other.size;
  } else if (const dashAt after = lastDash(line, word.at, line.size(), true); after.at != kNone) {
    // Swaps the two sides of the last em dash: COMPLETE — Parser becomes Parser — COMPLETE. The
    // word brings along whatever surrounds it, and stretch stays kNone, so the mending of
    // asterisks and case below is skipped.
    said.addReason("COMPLETE before the dash");
    const std::string_view before = trimmedBoth(line.substr(at, after.at - at));
    const std::string_view behind = trimmedBoth(line.substr(after.at + after.size));
    fixed.append(" ");
    if (!behind.empty()) fixed.append(behind).append(" ");
    fixed.append(kEmDash).append(" ").append(before);
  } else {
    said.addReason("no em dash before COMPLETE");
    // Steps back over opening signs so that the new dash goes in front of them: Parser
    // **COMPLETE** becomes Parser — **COMPLETE**.
    std::size_t group = word.at;
    while (group > at && (line[group - 1] == '*' || line[group - 1] == '_' ||
                          line[group - 1] == '(' || line[group - 1] == '[')) {
      --group;
    }
    const std::string_view before = trimmedRight(line.substr(at, group - at));
    fixed.append(before).append(before.empty() ? " " : " ").append(kEmDash).append(" ");
    stretch = group;
  }

  if (stretch != kNone) {
    std::string_view between = line.substr(stretch, word.at - stretch);
    std::string_view after = line.substr(word.at + word.size);
    std::size_t lead = 0;
    while (lead < between.size() && isPatternSpace(between[lead])) ++lead;
    const std::string_view rest = between.substr(lead);
    std::string fixedBetween(between);
    std::size_t dropAfter = 0;  // asterisks dropped after the word
    if (rest.find('*') != std::string_view::npos) {
      if (rest.find_first_not_of("* \t") == std::string_view::npos &&
          rest.find_first_not_of('*') != std::string_view::npos &&
          rest.substr(rest.find_first_not_of('*')).find('*') == std::string_view::npos) {
        // Here asterisks are followed by white space alone, as in ** COMPLETE. One or two are left
        // as they are; a longer run is cut to two, with the white space kept.
        if (rest.find_first_not_of('*') > 2) {
          said.addReason("more than two asterisks before COMPLETE");
          fixedBetween = std::string(between.substr(0, lead)) + "**" +
                         std::string(rest.substr(rest.find_first_not_of('*')));
        }
      } else if (rest.find_first_not_of('*') == std::string_view::npos) {
        if (rest.size() > 2) {
          said.addReason("more than two asterisks before COMPLETE");
          fixedBetween = std::string(between.substr(0, lead)) + "**";
        }
      } else {
        said.addReason(rest[0] == '*' ? "an asterisk between the first one and COMPLETE"
                                      : "text before the asterisks after the dash");
        // Asterisks mixed with other text all go, and up to two right behind the word with them,
        // or a closing pair would be left over: now **COMPLETE** becomes now COMPLETE.
        fixedBetween = withoutAsterisks(between);
        while (dropAfter < 2 && dropAfter < after.size() && after[dropAfter] == '*') ++dropAfter;
      }
    }
    const bool underscores = (!fixedBetween.empty() && fixedBetween.back() == '_') ||
                             after.substr(dropAfter).starts_with('_');
    if (underscores) {
      said.addReason("underscores around COMPLETE");
      while (!fixedBetween.empty() && fixedBetween.back() == '_') fixedBetween.pop_back();
      while (dropAfter < after.size() && after[dropAfter] == '_') ++dropAfter;
    }
    const std::string_view written = line.substr(word.at, word.size);
    if (written != "COMPLETE") said.addReason("COMPLETE is written " + std::string(written));
    after.remove_prefix(dropAfter);
    // The opening emphasis was never copied, so its closing signs must go too; they are looked for
    // only at the end of the line.
    if (!emphasis.empty()) {
      after = trimmedRight(after);
      if (after.ends_with(emphasis)) after.remove_suffix(emphasis.size());
    }
    fixed.append(fixedBetween).append("COMPLETE").append(after);
  } else if (!emphasis.empty() && std::string_view(fixed).ends_with(emphasis)) {
    // After a swap the closing signs can come along with the word: **Milestone v0.3: COMPLETE** —
    // Parser leaves COMPLETE** at the end of the copy.
    fixed.resize(fixed.size() - emphasis.size());
  }

  if (matchMilestoneHeading(fixed)) said.nearest = std::move(fixed);
  // A refusal that no step accounts for still gets a reason, so reasons is never empty in what is
  // returned.
  if (said.reasons.empty()) said.addReason("not in the form of a completed milestone heading");
  return said;
}

}  // namespace plumbline::explain
