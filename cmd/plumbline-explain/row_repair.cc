/*
 * Explains table rows in two situations: a line that does not count as a row, and a row that
 * counts but whose phase names no milestone. For the first, the line is cut into cells, which are
 * mended in place in a fixed order, identifier, status, phase and then number of cells, because
 * each step relies on where the earlier ones left the cells. For the second, only the phase is
 * rewritten inside the line. Either way the result is offered only if the row scan accepts it.
 */
#include "row_repair.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "ascii.h"
#include "drift.h"
#include "loose_version.h"
#include "pattern_space.h"
#include "row_scan.h"
#include "table_cells.h"

namespace plumbline::explain {

namespace {

// Stands in for a fresh identifier until the mended row is known to scan, since asking for a real
// one may read the table and uses up a number.
constexpr std::string_view kPlaceholderId = "REQ-0";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isPatternSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isPatternSpace(text.back())) text.remove_suffix(1);
  return text;
}

// `text` between two spaces, as a cell of its own.
std::string padded(std::string_view text) {
  std::string cell(" ");
  cell += text;
  cell += ' ';
  return cell;
}

// A cell's text with its trimmed content replaced, its spacing kept.
std::string withCore(std::string_view raw, std::string_view core) {
  const std::string_view inner = trimmed(raw);
  if (inner.empty() && core.empty()) return std::string(raw);
  if (inner.empty()) return padded(core);
  // inner is a view into raw, so the distance between their pointers is the length of the leading
  // white space.
  const std::size_t lead = static_cast<std::size_t>(inner.data() - raw.data());
  std::string cell;
  cell.reserve(raw.size() - inner.size() + core.size());
  cell += raw.substr(0, lead);
  cell += core;
  cell += raw.substr(lead + inner.size());
  return cell;
}

bool namesMilestone(std::string_view text) {
  std::size_t from = 0;
  return !nextMilestoneVersion(text, from).empty();
}

// --- The status word.

struct statusWord {
  std::string_view written;    // as the table has it
  std::string_view canonical;  // Complete or Pending
};

struct otherWord {
  std::string_view folded;
  std::string_view canonical;
};

// Words people write for a status, with the one the rules know for each.
constexpr std::array<otherWord, 20> kOtherWords{{
    {"done", "Complete"},
    {"shipped", "Complete"},
    {"finished", "Complete"},
    {"implemented", "Complete"},
    {"closed", "Complete"},
    {"delivered", "Complete"},
    {"resolved", "Complete"},
    {"in progress", "Pending"},
    {"in-progress", "Pending"},
    {"not started", "Pending"},
    {"not yet started", "Pending"},
    {"to do", "Pending"},
    {"todo", "Pending"},
    {"open", "Pending"},
    {"planned", "Pending"},
    {"wip", "Pending"},
    {"blocked", "Pending"},
    {"deferred", "Pending"},
    {"proposed", "Pending"},
    {"ongoing", "Pending"},
}};

// The status word at the start of `text`: Complete or Pending in any case,
// with anything after it, as the row scan takes it; or one of the other
// words, standing alone (no further word after it).
std::optional<statusWord> statusWordAt(std::string_view text, bool& canonical) {
  for (const std::string_view word : {std::string_view("complete"), std::string_view("pending")}) {
    // Only the start has to match, so Completed is taken as well: written is then its first eight
    // letters, and the d stays in the text behind it.
    if (startsFolded(text, word)) {
      canonical = true;
      return statusWord{text.substr(0, word.size()), word[0] == 'c' ? "Complete" : "Pending"};
    }
  }
  for (const otherWord& other : kOtherWords) {
    if (!startsFolded(text, other.folded)) continue;
    const std::string_view rest = text.substr(other.folded.size());
    // Turns away longer words, such as opened for open; the test after it turns away phrases such
    // as open question. Open (see notes) passes, since a bracket follows and not a letter.
    if (!rest.empty() && isAsciiLetter(rest[0])) continue;
    const std::size_t word = rest.find_first_not_of(" \t");
    if (word != std::string_view::npos && word > 0 && isAsciiLetter(rest[word])) continue;
    canonical = false;
    return statusWord{text.substr(0, other.folded.size()), other.canonical};
  }
  return std::nullopt;
}

struct statusFix {
  std::string core;  // the cell's new content
  std::vector<std::string> reasons;
};

std::optional<statusFix> readStatus(std::string_view cell, bool allowStruck = true) {
  const std::string_view core = trimmed(cell);
  if (core.empty()) return std::nullopt;
  // Struck-out text moves behind the status: ~~Pending~~ Complete becomes Complete ~~Pending~~.
  // The text after it is read with allowStruck off, so the recursion goes one level deep. With no
  // closing tildes, or no status after them, the cell holds no status.
  if (allowStruck && core.starts_with("~~")) {
    const std::size_t close = core.find("~~", 2);
    if (close == std::string_view::npos) return std::nullopt;
    auto inner = readStatus(core.substr(close + 2), false);
    if (!inner) return std::nullopt;
    statusFix fix;
    fix.core = inner->core + " " + std::string(core.substr(0, close + 2));
    fix.reasons.emplace_back("struck-out text before the status");
    fix.reasons.insert(fix.reasons.end(), inner->reasons.begin(), inner->reasons.end());
    return fix;
  }
  // Everything before the first ASCII letter is prefix, whatever its bytes, and its shape picks
  // one of the cases below. A cell without letters holds no status.
  std::size_t lead = 0;
  while (lead < core.size() && !isAsciiLetter(core[lead])) ++lead;
  if (lead == core.size()) return std::nullopt;
  bool canonical = false;
  const auto word = statusWordAt(core.substr(lead), canonical);
  if (!word) return std::nullopt;

  statusFix fix;
  std::string_view prefix = core.substr(0, lead);
  std::string rest(core.substr(lead + word->written.size()));
  if (!canonical) {
    fix.reasons.push_back(std::string(word->written) + " is no status: use " +
                          std::string(word->canonical));
  }
  std::string newPrefix;
  std::size_t stars = 0;
  while (stars < prefix.size() && prefix[prefix.size() - 1 - stars] == '*') ++stars;
  const std::string_view beforeStars = trimmed(prefix.substr(0, prefix.size() - stars));
  // Nothing, or one or two asterisks right before the word, stays as it is.
  if (prefix.empty() || (stars == prefix.size() && stars <= 2)) {
    newPrefix = prefix;
  } else if (stars == prefix.size()) {
    fix.reasons.emplace_back("more than two asterisks before the status");
    newPrefix = "**";
  } else if (prefix.find_first_not_of('_') == std::string_view::npos) {
    fix.reasons.emplace_back("underscores around the status");
    // The closing underscores go with the opening ones: _Done_ has the prefix _ and the rest _,
    // and ends up as Complete.
    const std::size_t after = rest.find_first_not_of('_');
    rest.erase(0, after == std::string::npos ? rest.size() : after);
  } else if (stars == 0 && prefix.find_first_not_of("* \t") == std::string_view::npos) {
    // Asterisks, then white space before the word.
    fix.reasons.emplace_back("a space after the asterisks before the status");
    // In ** Complete ** the prefix keeps its two asterisks and loses its space, and the space
    // before the closing pair goes too, which gives **Complete**.
    const std::size_t n = prefix.find_first_not_of('*');
    newPrefix = std::string(prefix.substr(0, n > 2 ? 2 : n));
    const std::size_t spaces = rest.find_first_not_of(" \t");
    if (spaces != std::string::npos && rest[spaces] == '*') rest.erase(0, spaces);
  } else {
    fix.reasons.emplace_back("a sign before the status word");
    // The sign is moved behind the word and not dropped, while up to two asterisks next to the
    // word stay in front: 80% complete becomes complete 80%.
    newPrefix = std::string(prefix.substr(prefix.size() - (stars > 2 ? 2 : stars)));
    rest = std::string(trimmed(rest));
    if (!rest.empty() && !isAsciiLetter(rest[0]) && rest[0] != '*') rest.insert(0, " ");
    rest.append(" ").append(beforeStars.empty() ? trimmed(prefix) : beforeStars);
  }
  if (stars > 2 && stars == prefix.size()) {
    std::size_t trailing = 0;
    while (trailing < rest.size() && rest[trailing] == '*') ++trailing;
    // The opening run was cut to two, so the closing one is cut to match: ***Complete*** becomes
    // **Complete**.
    if (trailing > 2) rest.erase(0, trailing - 2);
  }
  // A Complete or Pending keeps the letter case it was written in; one of the other words is
  // replaced by its canonical form.
  fix.core = newPrefix + std::string(canonical ? word->written : word->canonical) + rest;
  return fix;
}

// --- The phase's versions.

struct phaseFix {
  std::string text;  // the phase with its versions written as v0.N
  std::vector<std::string> reasons;
  bool repaired = false;      // some version was rewritten
  bool unrecognised = false;  // some version cannot be one
};

// Nothing when the phase names a milestone or holds nothing like a version.
std::optional<phaseFix> fixPhase(std::string_view phase) {
  // One milestone version is enough: other versions beside it are then not remarked on.
  if (namesMilestone(phase)) return std::nullopt;
  const std::vector<looseVersion> versions = looseVersionsIn(phase);
  if (versions.empty()) return std::nullopt;
  phaseFix fix;
  std::size_t copied = 0;
  for (const looseVersion& version : versions) {
    const std::string_view written = phase.substr(version.begin, version.end - version.begin);
    // Copies the text between the previous version and this one, so everything around the versions
    // is kept. V0.3 and v1.0 becomes v0.3 and v1.0, with both flags set.
    fix.text.append(phase.substr(copied, version.begin - copied));
    copied = version.end;
    if (version.major == "0") {
      const std::string small = version.withSmallV(phase);
      fix.reasons.push_back(small + " is written " + std::string(written) + " in the phase");
      fix.text.append(small);
      fix.repaired = true;
    } else {
      fix.reasons.push_back("the phase names " + std::string(written) +
                            ": only v0.N versions are recognised");
      fix.text.append(written);
      fix.unrecognised = true;
    }
  }
  fix.text.append(phase.substr(copied));
  return fix;
}

// The views in row point into line, so line must stay alive and unchanged while row is used.
bool scans(std::string_view line, reqRowView& row) {
  return rowScan::scanRow(line, rowScan::lineFeeds::impossible, row);
}

std::string joinRow(const std::vector<std::string>& cells) {
  std::string line = "|";
  for (const std::string& cell : cells) line.append(cell).append("|");
  return line;
}

}  // namespace

std::optional<explanation> explainRow(std::string_view line, freshIds& ids) {
  if (!looksLikeRow(line)) return std::nullopt;
  explanation said;
  const rowStart start = startOfRow(line);
  if (start.byteOrderMark) said.addReason("the line begins with a byte order mark");
  if (start.indent > 0) said.addReason("the row is indented");

  // The cells between the bars, and what follows the last bar.
  std::vector<std::string> cells;
  std::string_view body = start.body.substr(1);
  // Every bar ends a cell, with no regard for escapes or backticks. After the loop, body is what
  // follows the last bar.
  for (std::size_t bar; (bar = body.find('|')) != std::string_view::npos;) {
    cells.emplace_back(body.substr(0, bar));
    body.remove_prefix(bar + 1);
  }
  if (trimmed(body).empty()) {
    // Closed, white space after the bar at most.
  } else if (trimSpace(body).empty()) {
    said.addReason("white space after the closing bar that is not a space or tab");
  } else {
    // The leftover text becomes the last cell in both cases; only the reason differs. If it reads
    // as a status, or no bar came before it, the closing bar is what is lacking.
    said.addReason(cells.empty() || readStatus(body) ? "no closing bar"
                                                     : "text after the closing bar");
    std::string last(body);
    if (!isPatternSpace(last.back())) last.push_back(' ');
    cells.push_back(std::move(last));
  }

  // A bar between backticks splits its cell, and no moving of cells mends
  // that: the bar must go.
  for (const std::string& cell : cells) {
    if (std::count(cell.begin(), cell.end(), '`') % 2 != 0) {
      said.addReason("a bar between backticks splits a cell");
      // No line is offered here, only the reasons so far.
      return said;
    }
  }

  // The identifier.
  const idCell id = unwrapIdentifier(cells[0]);
  if (id.wrap == idWrap::bold) said.addReason("the identifier is bold");
  if (id.wrap == idWrap::italics) said.addReason("the identifier is in italics");
  if (id.wrap == idWrap::backticks) said.addReason("the identifier is in backticks");
  const bool fresh = !isRowIdentifier(id.id);
  std::size_t firstMiddle = 1;
  if (fresh) {
    const std::string written(id.id);  // a view into the cell about to change
    said.addReason(written + " is not REQ- and digits");
    // The written identifier is not lost but gets a cell of its own behind the placeholder.
    // firstMiddle then becomes 2, so that this text is never taken for the status or the phase.
    cells[0] = withCore(cells[0], kPlaceholderId);
    cells.insert(cells.begin() + 1, padded(written));
    firstMiddle = 2;
  } else {
    cells[0] = withCore(cells[0], std::string(id.id));
  }

  // The status: the last cell that holds one.
  std::size_t status = cells.size();
  std::optional<statusFix> fix;
  while (status > firstMiddle && !fix) fix = readStatus(cells[--status]);
  if (!fix) {
    said.addReason("no Complete or Pending status cell");
    return said;
  }
  if (status + 1 < cells.size()) {
    bool empty = true;
    for (std::size_t i = status + 1; i < cells.size(); ++i)
      empty = empty && trimmed(cells[i]).empty();
    if (empty) {
      said.addReason(status + 2 == cells.size() ? "an empty cell after the status"
                                                : "empty cells after the status");
      cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(status + 1), cells.end());
    } else {
      // Moving the status to the end keeps the other cells in order: REQ-7, Complete, Parser, v0.3
      // becomes REQ-7, Parser, v0.3, Complete. From here on the status is the last cell.
      said.addReason("the status is not in the last cell");
      std::string moved = std::move(cells[status]);
      cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(status));
      cells.push_back(std::move(moved));
    }
  }
  for (const std::string& reason : fix->reasons) said.addReason(reason);
  cells.back() = withCore(cells.back(), fix->core);

  // The phase: the cell before the status, or else the last before it that
  // names a milestone.
  const std::size_t phase = cells.size() - 2;
  if (phase < firstMiddle || !namesMilestone(cells[phase])) {
    // Goes left from the status and stops short of the identifier. REQ-7, v0.3, Parser, Complete
    // becomes REQ-7, Parser, v0.3, Complete; if no cell names a milestone, nothing moves.
    for (std::size_t i = cells.size() - 1; i-- > firstMiddle;) {
      if (i != phase && namesMilestone(cells[i])) {
        said.addReason("the phase is not in the cell before the status");
        std::string moved = std::move(cells[i]);
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i));
        cells.insert(cells.end() - 1, std::move(moved));
        break;
      }
    }
  }
  if (cells.size() == 3) {
    said.addReason("three cells: a row has at least four");
    // The blank cell goes right behind the identifier, so the cell before the status remains the
    // phase.
    cells.insert(cells.begin() + 1, " ");
  } else if (cells.size() == 2) {
    said.addReason("two cells: a row has at least four");
    cells.insert(cells.begin() + 1, {" ", " "});
  }
  // A version that cannot be one stays as it is: the row still counts, and
  // its reason says why the phase names nothing.
  if (const auto versions = fixPhase(trimmed(cells[cells.size() - 2]))) {
    for (const std::string& reason : versions->reasons) said.addReason(reason);
    cells[cells.size() - 2] = withCore(cells[cells.size() - 2], versions->text);
  }

  std::string candidate = joinRow(cells);
  reqRowView row;
  // Scanned first with the placeholder, then again with the real identifier. With 7 as the table's
  // largest number, cells AUTH-1, Parser, V0.3, done end up as REQ-8, AUTH-1, Parser, v0.3,
  // Complete.
  if (scans(candidate, row)) {
    if (fresh) {
      cells[0] = withCore(cells[0], ids.next());
      candidate = joinRow(cells);
    }
    if (scans(candidate, row)) said.nearest = std::move(candidate);
  }
  if (said.reasons.empty()) said.addReason("not in the form of a requirement row");
  return said;
}

std::optional<explanation> explainPhase(std::string_view line, const reqRowView& row) {
  const auto fix = fixPhase(row.phase);
  if (!fix) return std::nullopt;
  explanation said;
  for (const std::string& reason : fix->reasons) said.addReason(reason);
  // A phase that also names a version such as v1.0 gets its reasons but no line, as rewriting the
  // others would not settle that one.
  if (fix->repaired && !fix->unrecognised) {
    // row must come from scanning this same line: the phase's place is found from its pointer, and
    // the bytes on both sides are copied unchanged.
    const std::size_t at = static_cast<std::size_t>(row.phase.data() - line.data());
    std::string candidate(line.substr(0, at));
    candidate.append(fix->text).append(line.substr(at + row.phase.size()));
    reqRowView repaired;
    if (scans(candidate, repaired) && namesMilestone(repaired.phase)) {
      said.nearest = std::move(candidate);
    }
  }
  return said;
}

}  // namespace plumbline::explain
