/*
 * Builds synthetic roadmaps and requirement tables, some returned as strings, others streamed to a
 * descriptor until a byte budget or a row count runs out. The streaming writers fix their budget
 * as an absolute total of DocSink::written() and pass each piece through appendWithin(), whose
 * false return ends the document. A table row takes two steps: tableRow() picks the wording from
 * the row number, then shaped() edits that text, both keeping the field byte count in step. Prose
 * is drawn from a generator with a fixed starting state, so the order of the draws decides the
 * bytes.
 */
#include "doc_gen.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace plumbline::bench {

namespace {

// A macro, since it has to join the string literals around it. It is three bytes in UTF-8, the
// step by which dashLine() grows.
#define DASH "\xe2\x80\x94"

constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
// 1048575 bytes, which leaves room for a line feed within 1 MiB.
constexpr std::size_t kLongestLine = (std::size_t{1} << 20) - 1;

// A small deterministic generator (xorshift64*), so that the documents are the
// same on every machine and every run.
class Random {
 public:
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  // A number from 0 to n - 1; `n` is the divisor and must not be zero.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  // Must not be zero: the shifts and xors would then yield zero for ever.
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

constexpr std::string_view kProse[] = {
    "The reader takes each document line by line and never holds more than one buffer.",
    "Rows that name a finished milestone must say so; the check reports those that do not.",
    "This paragraph explains the plan for the release in a few plain sentences.",
    "Most of the work is in the table reader, which has to agree with the roadmap.",
    "See the notes below for the open questions and the decisions taken so far.",
    "Short line.",
    "A longer line of prose that goes on for a while, as design notes tend to do when someone "
    "explains why a choice was made and what it costs.",
    "",
    "",
    "",
};

constexpr std::string_view kList[] = {
    "- read the roadmap and collect the finished milestones",
    "- read the requirements table",
    "  - nested item with `code` and a [link](docs/notes.md)",
    "* judge every row and sort the report",
    "1. write the outcome",
    "- [x] done: the line reader",
    "- [ ] open: packaging",
};

constexpr std::string_view kCode[] = {
    "# build and run the checks",
    "cmake -S . -B build && cmake --build build -j",
    "for f in docs/*.md; do plumbline \"$f\"; done",
    "    if (line.size() > limit) return tooLong();",
    "# a comment line inside the fence",
    "def main(): return 0",
};

void appendProseBlock(std::string& out, Random& random) {
  // Of ten kinds, six give 1 to 6 lines of prose, three a list of 2 to 7 items, and one a code
  // fence of 2 to 11 lines.
  const std::size_t kind = random.below(10);
  if (kind < 6) {
    // The length is drawn once, before the lines; a draw in the condition would change the limit
    // on each pass and shift all later text.
    for (std::size_t i = 0, n = 1 + random.below(6); i < n; ++i) {
      out += kProse[random.below(std::size(kProse))];
      out += '\n';
    }
  } else if (kind < 9) {
    for (std::size_t i = 0, n = 2 + random.below(6); i < n; ++i) {
      out += kList[random.below(std::size(kList))];
      out += '\n';
    }
    out += '\n';
  } else {
    out += "```sh\n";
    for (std::size_t i = 0, n = 2 + random.below(10); i < n; ++i) {
      out += kCode[random.below(std::size(kCode))];
      out += '\n';
    }
    out += "```\n\n";
  }
}

// The heading of section `number` of the prose roadmap: three in four are
// milestone headings, every other one of them COMPLETE.
std::string sectionHeading(std::size_t number) {
  if (number % 4 == 3) return "## Notes on section " + std::to_string(number) + "\n\n";
  // Leaves out the notes sections so that versions have no gaps: sections 0, 1, 2 are v0.1 to
  // v0.3, section 3 is notes, and section 4 gives 4 - 1 + 1, v0.4.
  const std::size_t version = number - number / 4 + 1;
  return "## Milestone v0." + std::to_string(version) + ": Section " + std::to_string(number) +
         " " DASH " " + (version % 2 == 1 ? "**COMPLETE**" : "in progress") + "\n\n";
}

// The body of a section: a few thousand lines of prose, lists and code.
std::string sectionBody(Random& random) {
  std::string out;
  // 2000 to 4999 lines; the last block is kept whole, so a section may run a little over.
  const std::size_t lines = 2000 + random.below(3000);
  std::size_t count = 0;
  while (count < lines) {
    const std::size_t before = out.size();
    appendProseBlock(out, random);
    if (random.below(8) == 0) out += "### Tasks\n\n";
    // Counts only what this pass added, which keeps the work linear in the size of the body.
    for (std::size_t i = before; i < out.size(); ++i) count += out[i] == '\n';
  }
  return out;
}

// Appends `text` whole if it fits in what is left of `budget`, or else its
// longest prefix that ends with a line feed; returns false once nothing more
// fits.
bool appendWithin(DocSink& out, std::string_view text, std::uint64_t budget) {
  // `budget` is a total for the sink, not a remainder, and must not be below written(), or the
  // unsigned difference wraps. Nothing longer than `left` is appended here, so that stays true
  // from call to call.
  const std::uint64_t left = budget - out.written();
  if (text.size() <= left) {
    out.append(text);
    return true;
  }
  // With 4 bytes left, "ab\ncd\n" is cut to "ab\n"; a text with no line feed in reach adds
  // nothing.
  const std::size_t cut = text.substr(0, static_cast<std::size_t>(left)).rfind('\n');
  if (cut != std::string_view::npos) out.append(text.substr(0, cut + 1));
  return false;
}

std::string tableHeader() {
  return "| ID | Description | Notes | Phase | Status |\n|----|----|----|----|----|\n";
}

// Row `number` of the generated table, drifting or not; adds the bytes of its
// three fields to `fieldBytes`.
std::string tableRow(std::uint64_t number, bool drift, std::uint64_t& fieldBytes) {
  const std::string n = std::to_string(number);
  // Lengths of the phase cells in the switch below, by the same remainder; a changed phase text
  // needs its length changed here.
  static constexpr std::size_t kPhaseBytes[] = {4, 10, 14, 4, 9, 4, 4};
  // Complete (8 bytes) where the status cell says so, else Pending (7).
  static constexpr bool kComplete[] = {true, true, false, false, true, false, false};
  // The status counts as its bare word, without asterisks or trailing text. Row 2 without drift
  // adds 4 + 1 + 14 + 7 = 26; with drift its status is Complete and it adds 27.
  fieldBytes += 4 + n.size() + kPhaseBytes[number % 7] + (kComplete[number % 7] != drift ? 8 : 7);
  switch (number % 7) {
    case 0:
      return "| REQ-" + n + " | Parse the roadmap headings | | v0.1 | " +
             (drift ? "Pending" : "Complete") + " |\n";
    case 1:
      return "| REQ-" + n + " | Report drift in both directions | core | v0.2, v0.3 | " +
             (drift ? "**Pending**" : "**Complete**") + " |\n";
    case 2:
      return "| REQ-" + n + " | Cache the results between runs | later | Phase 3 (v0.3) | " +
             (drift ? "Complete" : "Pending") + " |\n";
    case 3:
      return "| req-" + n + " | Export the report as CSV | | v0.4 | " +
             (drift ? "Complete" : "Pending review") + " |\n";
    case 4:
      return "| REQ-" + n + " | Document every option | docs | v0.1-v0.3 | " +
             (drift ? "Pending" : "COMPLETE") + " |\n";
    case 5:
      return "| REQ-" + n + " | Package for Debian | ops | v0.5 | " +
             (drift ? "complete" : "**pending**") + " |\n";
    default:
      return "|REQ-" + n + "|Compact row|x|v0.6|" + (drift ? "Complete" : "Pending") + "|\n";
  }
}

}  // namespace

DocSink::DocSink(int fd) : fd_(fd) { block_.reserve(kBlockBytes); }

// Does not close the descriptor and cannot report a failure, so callers flush and check before
// they close it; the flush here then finds nothing to write.
DocSink::~DocSink() { flush(); }

void DocSink::append(std::string_view text) {
  // Counts bytes accepted, even after a failed write, so budgets run out as usual.
  total_ += text.size();
  // A text longer than a block is still taken whole: the string grows past its reserve until the
  // next flush.
  if (block_.size() + text.size() > kBlockBytes) flush();
  block_ += text;
}

bool DocSink::flush() {
  std::string_view left = block_;
  // A write may take only part of the block, so the loop goes on with the rest; an interrupted one
  // is tried again.
  while (!failed_ && !left.empty()) {
    const ssize_t n = ::write(fd_, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, or the loop might never end.
    if (n <= 0) failed_ = true;
    if (n > 0) left.remove_prefix(static_cast<std::size_t>(n));
  }
  // Emptied after a failure as well, so that held text does not pile up. `left` views these bytes,
  // hence not before the loop is done.
  block_.clear();
  return !failed_;
}

std::string typicalRoadmap() {
  return "# Roadmap\n\n"
         "## Milestone v0.1: Reader " DASH
         " COMPLETE\n\nRead both documents line by line.\n\n"
         "## Milestone v0.2: Checker " DASH
         " **COMPLETE**\n\n- forward drift\n- reverse drift\n\n"
         "## Milestone v0.3: Packaging " DASH
         " in progress\n\n"
         "## Milestone v0.4: Export " DASH
         " planned\n\n"
         "## Milestone v0.5: Debian " DASH
         " planned\n\n"
         "## Milestone v0.6: Compact " DASH " planned\n";
}

std::string typicalTable() {
  std::string table =
      "# Requirements\n\n| ID | Description | Phase | Status |\n|----|----|----|----|\n";
  for (int i = 1; i <= 14; ++i) {
    const char* phase = i <= 5 ? "v0.1" : i <= 10 ? "v0.2" : "v0.3";
    // Rows 1 to 10 name the two finished milestones and are Complete but for row 7; rows 11 to 14
    // name v0.3 and are Pending.
    const char* status = i <= 10 && i != 7 ? "Complete" : "Pending";
    table += "| REQ-" + std::to_string(i) + " | Item | " + phase + " | " + status + " |\n";
  }
  return table;
}

void writeProseRoadmap(DocSink& out, std::uint64_t bytes) {
  Random random;
  const std::uint64_t budget = out.written() + bytes;
  if (!appendWithin(out, "# Roadmap\n\n", budget)) return;
  // A few bodies are made and then repeated under fresh headings.
  std::string bodies[8];
  for (std::string& body : bodies) body = sectionBody(random);
  // Has no end of its own: each heading uses up some of the budget until a piece no longer fits.
  for (std::size_t number = 0;; ++number) {
    if (!appendWithin(out, sectionHeading(number), budget)) return;
    if (!appendWithin(out, bodies[number % std::size(bodies)], budget)) return;
  }
}

// `row`, as tableRow() writes it, in `shape`; `fieldBytes` follows the
// identifier's length.
std::string shaped(std::string row, std::uint64_t number, tableShape shape,
                   std::uint64_t& fieldBytes) {
  // Offset 2 in most rows but 1 in the compact one, which has no space after its bar.
  const std::size_t id = row.find_first_of("Rr");
  switch (shape) {
    case tableShape::usual:
      break;
    case tableShape::mixedCase:
      for (int i = 0; i < 3; ++i) {
        // The highest of the three bits governs the first letter: row 5, binary 101, becomes rEq.
        // Bit 0x20 is what tells the ASCII cases apart.
        const bool lower = (number >> (2 - i) & 1) != 0;
        row[id + i] = static_cast<char>(lower ? row[id + i] | 0x20 : row[id + i] & ~0x20);
      }
      break;
    case tableShape::keptWhole: {
      const std::string n = std::to_string(number);
      // Row 42 becomes 2026000000000042. Row numbers must have at most twelve digits, or the
      // padding length wraps.
      const std::string digits = "2026" + std::string(12 - n.size(), '0') + n;
      row.replace(id + 4, n.size(), digits);
      fieldBytes += digits.size() - n.size();
      break;
    }
    case tableShape::extraColumns:
      // Goes in right after the bar that closes the identifier cell. The counted fields stay as
      // they are, and so does the five-column table header.
      row.insert(row.find('|', id) + 1, " owner | P2 | 3 days | none | see notes |");
      break;
    case tableShape::randomIds: {
      // A number of one to six digits drawn from the row's own, so that the
      // same number comes about four times in a million rows, and a letter
      // case drawn from it too.
      std::uint64_t x = number * 0x9E3779B97F4A7C15ULL;
      x = (x ^ x >> 31) * 0xBF58476D1CE4E5B9ULL;
      x ^= x >> 29;
      const std::string n = std::to_string(number);
      const std::string drawn = std::to_string(x % 250000 + 1);
      for (int i = 0; i < 3; ++i) {
        const bool lower = (x >> (40 + i) & 1) != 0;
        row[id + i] = static_cast<char>(lower ? row[id + i] | 0x20 : row[id + i] & ~0x20);
      }
      row.replace(id + 4, n.size(), drawn);
      // Adds before it subtracts, as the drawn number may be the shorter: 42 in place of 1000000
      // takes five bytes off.
      fieldBytes = fieldBytes + drawn.size() - n.size();
      break;
    }
  }
  return row;
}

tableStats writeTable(DocSink& out, std::uint64_t rows, std::uint64_t bytes,
                      std::uint64_t driftEvery, tableShape shape) {
  // The largest value of `bytes` means no limit only for a sink with nothing written yet;
  // otherwise the sum wraps.
  const std::uint64_t budget = out.written() + bytes;
  tableStats stats;
  if (!appendWithin(out, "# Requirements\n\n", budget)) return stats;
  for (std::uint64_t number = 1; number <= rows; ++number) {
    // Rows 1, 1001, 2001 and so on open areas 1, 2, 3; the leading line feed sets the heading off
    // from the table before it.
    if (number % 1000 == 1) {
      const std::string section = "\n## Area " + std::to_string(number / 1000 + 1) + "\n\n";
      if (!appendWithin(out, section + tableHeader(), budget)) return stats;
    }
    std::uint64_t fieldBytes = 0;
    // Drift falls in the middle of each group: rows 500, 1500 and so on for 1000, every row for 1,
    // the odd rows for 2. The test for zero must come first, as it guards the division.
    const bool drift = driftEvery != 0 && number % driftEvery == driftEvery / 2;
    // tableRow() has run before the body of shaped() starts, so shaped() corrects a count that is
    // already filled in.
    const std::string row = shaped(tableRow(number, drift, fieldBytes), number, shape, fieldBytes);
    // A row's only line feed is its last byte, so one that does not fit adds nothing, and the
    // statistics cover just the rows written.
    if (!appendWithin(out, row, budget)) return stats;
    ++stats.rows;
    stats.fieldBytes += fieldBytes;
  }
  return stats;
}

std::string dashLine() {
  // 26 bytes, then 349516 dashes of three bytes: 1048574 in all, as one more dash would pass the
  // limit.
  std::string line = "## Milestone v0.1: Reader ";
  while (line.size() + 3 <= kLongestLine) line += DASH;
  return line;
}

std::string spacesRow() {
  const std::string head = "| REQ-1 | Hostile | x";
  const std::string tail = "x | Pending |";
  // The spaces make up the difference, so the row is exactly kLongestLine bytes long.
  return head + std::string(kLongestLine - head.size() - tail.size(), ' ') + tail;
}

}  // namespace plumbline::bench
