#include "requirements.h"

#include <string.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "digits.h"
#include "line_reader.h"
#include "pattern_space.h"

namespace plumbline {

namespace {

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

// Every white space character beyond ASCII starts with one of these bytes and
// ends with a byte of 0x80 or more.
bool mayStartWideSpace(unsigned char c) { return c == 0xC2 || (c >= 0xE1 && c <= 0xE3); }

// The length of the white space character that `text` starts with, or 0.
std::size_t leadingSpace(std::string_view text) {
  if (text.empty()) return 0;
  if (isAsciiSpace(text[0])) return 1;
  if (!mayStartWideSpace(static_cast<unsigned char>(text[0]))) return 0;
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
  if (static_cast<unsigned char>(text.back()) < 0x80) return 0;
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

// Whether `text` starts with `word`, ASCII letters in either case; `word` is
// in lower case.
bool startsWithFolded(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The text of a requirement row's cells, straight from the line.
struct rowCells {
  std::string_view id;      // the identifier: REQ- and its digits
  std::string_view phase;   // the phase cell
  std::string_view status;  // the status cell
};

// The bytes of `word` that are 0, each marked by its high bit and nothing
// else marked: the carry of the addition stays within each byte.
std::uint64_t zeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The offset of the last bar in line[from, to), or npos. Eight bytes at a
// time, from the end, with no call: a cell is mostly a dozen bytes, for which
// a call to memrchr costs more than the search.
std::size_t lastBar(std::string_view line, std::size_t from, std::size_t to) {
  constexpr std::uint64_t kBars = 0x7C7C7C7C7C7C7C7C;
  const char* data = line.data();
  for (; to >= from + 8; to -= 8) {
    std::uint64_t word;
    std::memcpy(&word, data + to - 8, sizeof(word));
    const std::uint64_t bars = zeroBytes(word ^ kBars);
    if (bars == 0) continue;
    // The bar at the highest address, whose byte is the highest one in a
    // word loaded little-endian and the lowest one loaded big-endian.
    const std::size_t byte = std::endian::native == std::endian::little
                                 ? static_cast<std::size_t>(63 - std::countl_zero(bars)) / 8
                                 : 7 - static_cast<std::size_t>(std::countr_zero(bars)) / 8;
    return to - 8 + byte;
  }
  for (; to > from; --to) {
    if (data[to - 1] == '|') return to - 1;
  }
  return std::string_view::npos;
}

// Whether `line` matches reqRowRe, decided by hand in one pass, and if so
// its cells. RE2 needs about 4 ns a byte for this pattern even on its fast path,
// which alone would hold a large table to some 250 MB/s; the check below is
// the pattern spelled out, and the tests hold it to RE2 on every case and on
// a large set of generated lines.
//
// Nothing in the pattern but its five literal bars matches a bar, and only
// whitespace follows the last, so the bars fall in place: the identifier cell
// ends at the line's second bar, the status cell lies between its last two
// bars and the phase cell between the two before them, and `.*` takes
// whatever lies between the bar that closes the identifier cell and the bar
// that opens the phase cell, so a row has at least four cells. The identifier cell is whitespace,
// REQ- in any case, digits and whitespace. The status cell is whitespace, at most two asterisks and
// then the word: the whitespace and asterisks before it are always all taken, since the word starts
// with neither. The phase cell may hold anything. A line as the line reader
// gives it holds no line feed, so `.` is only checked against one in other
// text.
enum class lineFeeds { impossible, possible };
bool matchCells(std::string_view line, lineFeeds feeds, rowCells& cells) {
  if (line.size() < 2 || line[0] != '|') return false;
  std::size_t statusEnd = line.size();  // then the last bar
  while (statusEnd > 1 && isPatternSpace(line[statusEnd - 1])) --statusEnd;
  if (line[--statusEnd] != '|' || statusEnd == 0) return false;

  std::size_t at = 1;
  while (isPatternSpace(line[at])) ++at;
  if (!startsWithFolded(std::string_view(line.data() + at, line.size() - at), "req-")) {
    return false;
  }
  const std::size_t idBegin = at;
  at += 4;
  const std::size_t digits = at;
  while (at < line.size() && isDigit(line[at])) ++at;
  if (at == digits) return false;
  const std::size_t digitsEnd = at;
  while (at < line.size() && isPatternSpace(line[at])) ++at;
  if (at == line.size() || line[at] != '|') return false;
  const std::size_t idEnd = at;

  // The two bars before the last, after the identifier's bar: with fewer,
  // there are too few cells.
  const std::size_t statusBar = lastBar(line, idEnd + 1, statusEnd);
  if (statusBar == std::string_view::npos) return false;
  const std::size_t phaseBar = lastBar(line, idEnd + 1, statusBar);
  if (phaseBar == std::string_view::npos) return false;
  // `.` takes anything but a line feed, which a line read never holds.
  if (feeds == lineFeeds::possible &&
      std::memchr(line.data() + idEnd + 1, '\n', phaseBar - idEnd - 1) != nullptr) {
    return false;
  }

  // Views made by hand: substr() checks its offset, which is known to be good.
  auto part = [&line](std::size_t begin, std::size_t end) {
    return std::string_view(line.data() + begin, end - begin);
  };
  std::string_view status = part(statusBar + 1, statusEnd);
  while (!status.empty() && isPatternSpace(status.front())) status.remove_prefix(1);
  for (int stars = 0; !status.empty() && status.front() == '*'; ++stars) {
    if (stars == 2) return false;
    status.remove_prefix(1);
  }
  if (!startsWithFolded(status, "complete") && !startsWithFolded(status, "pending")) {
    return false;
  }
  cells = {part(idBegin, digitsEnd), part(phaseBar + 1, statusBar), status};
  return true;
}

// The row of a matching line as views into it: the identifier, the phase
// trimmed as trimSpace does (which takes the pattern's whitespace around it
// too, since that is all white space to trimSpace), and the status word in
// its canonical form.
reqRowView rowOf(const rowCells& cells) {
  const bool complete = (cells.status.front() | 0x20) == 'c';
  return reqRowView(cells.id, trimSpace(cells.phase), complete ? "Complete" : "Pending");
}

}  // namespace

std::optional<reqRow> matchRequirementRow(std::string_view line) {
  rowCells cells;
  if (!matchCells(line, lineFeeds::possible, cells)) return std::nullopt;
  return rowOf(cells).toRow();
}

bool TableReader::next(reqRowView& row) {
  std::string_view line;
  while (lines_.next(line)) {
    rowCells cells;
    if (matchCells(line, lineFeeds::impossible, cells)) {
      row = rowOf(cells);
      return true;
    }
  }
  return false;
}

requirementsResult parseRequirements(const std::string& path) {
  LineReader::buffer memory;
  TableReader table(path, memory);
  requirementsResult result;
  reqRowView row("", "", "");
  while (table.next(row)) result.rows.push_back(row.toRow());
  if (!table.error().empty()) return {{}, table.error()};
  return result;
}

}  // namespace plumbline
