// The row scan: whether a line is a requirement row, checked by hand in one
// pass over the line, and what the row holds.
//
// A line is a requirement row when it matches the pattern
// (?i)^\|\s*(REQ-\d+)\s*\|.*\|\s*([^|]*?)\s*\|\s*\*{0,2}(Complete|Pending)\*{0,2}[^|]*\|\s*$
// (reqRowRe, with RE2's semantics, every byte one character): a vertical bar
// at its very first byte; a first cell holding only REQ-<digits> (any letter
// case) between optional whitespace; at least one further cell; a phase
// cell; and a last cell holding, after optional whitespace and at most two
// asterisks, the word Complete or Pending in any letter case and then any
// text; the closing bar followed by nothing but whitespace. Every vertical
// bar is a cell boundary, one after a backslash or between backticks too.
//
// Of the pattern's parts only `.*` and the five literal bars can match a
// bar, and only whitespace follows the last bar, so the bars fall in place:
// the identifier cell ends at the line's second bar, the status cell lies
// between its last two bars and the phase cell between the two before them,
// and `.*`, bars and all, takes whatever lies between the bar that closes
// the identifier cell and the bar that opens the phase cell, so a row has at
// least four cells. The identifier cell is whitespace, REQ- in any case,
// digits and whitespace. The status cell is whitespace, at most two
// asterisks and then the word: the whitespace and asterisks before it are
// always all taken, since the word starts with neither. The phase cell may
// hold anything. A line as the line reader gives it holds no line feed, so
// `.` is only checked against one in other text.
//
// The common shape goes a word at a time: REQ- as four bytes, the digits and
// the status word as eight, the bars many bytes at a time from the end
// (byte_scan.h); where fewer bytes are left on the line, a byte at a time.
//
// In the header, so that a loop that reads and judges many rows makes no
// call for one. The tests hold it to RE2 matching the pattern, on every case,
// on a large set of generated lines, and on tables of them read through
// tableReader.
#ifndef PLUMBLINE_ROW_SCAN_H_
#define PLUMBLINE_ROW_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "byte_scan.h"
#include "byte_words.h"
#include "digits.h"
#include "id_prefix.h"
#include "pattern_space.h"
#include "records.h"

namespace plumbline {

// `text` without the white space at either end: tab, line feed, vertical tab,
// form feed, carriage return, space, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000. Trimming stops at any other
// character and at a byte that is not valid UTF-8.
std::string_view trimSpace(std::string_view text);

namespace rowScan {

enum class lineFeeds { impossible, possible };

// Whether `text` starts with `word`, ASCII letters in either case; `word` is
// in lower case and all letters.
inline bool startsWithFolded(const char* text, std::size_t size, std::string_view word) {
  if (size < word.size()) return false;
  if (size >= 8) {
    // Setting the bit of lower case turns only the two cases of a letter into
    // it; the bytes past the word are masked off.
    const std::uint64_t mask = ~std::uint64_t{0} >> (8 * (8 - word.size()));
    return ((loadLowFirst<std::uint64_t>(text) | 0x20 * kEveryByte) & mask) ==
           bytesLowFirst<std::uint64_t>(word);
  }
  for (std::size_t i = 0; i < word.size(); ++i) {
    if ((text[i] | 0x20) != word[i]) return false;
  }
  return true;
}

// The end of the run of digits that starts at `at`.
inline std::size_t digitsEnd(const char* data, std::size_t at, std::size_t size) {
  while (size - at >= 8) {
    const std::size_t digits =
        firstMarkedByte(nonDigitMarks(loadLowFirst<std::uint64_t>(data + at)));
    at += digits;
    if (digits < 8) return at;
  }
  while (at < size && isDigit(data[at])) ++at;
  return at;
}

// The phase cell trimmed as trimSpace does, which takes the pattern's
// whitespace around it too, since that is all white space to trimSpace. Most
// phases end in ASCII that is no white space at all, and need no more.
inline std::string_view trimmedPhase(const char* begin, const char* end) {
  while (begin < end && isPatternSpace(*begin)) ++begin;
  while (end > begin && isPatternSpace(end[-1])) --end;
  auto plain = [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\v'; };
  if (begin == end || (plain(*begin) && plain(end[-1]))) {
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  }
  return trimSpace(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

// Whether `line` is a requirement row, and if so `row`: its identifier, its
// phase trimmed by trimSpace, and its status in its canonical form, as views
// into the line or into constant text. The canonical form is "Complete" or
// "Pending" whatever the letter case the row wrote its status word in, so
// nothing after the scan ever normalises a status.
inline bool scanRow(std::string_view line, lineFeeds feeds, reqRowView& row) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  if (size < 2 || data[0] != '|') return false;
  std::size_t statusEnd = size;  // then the last bar
  while (statusEnd > 1 && isPatternSpace(data[statusEnd - 1])) --statusEnd;
  if (data[--statusEnd] != '|' || statusEnd == 0) return false;

  // The bar at statusEnd ends the whitespace.
  std::size_t at = 1;
  while (isPatternSpace(data[at])) ++at;
  if (size - at < 4 || !isReqPrefix(data + at)) return false;
  const std::size_t idBegin = at;
  const std::size_t idEnd = digitsEnd(data, at + 4, size);
  if (idEnd == at + 4) return false;
  at = idEnd;
  while (at < size && isPatternSpace(data[at])) ++at;
  if (at == size || data[at] != '|') return false;
  const std::size_t idBar = at;

  // The two bars before the last, after the identifier's bar: with fewer,
  // there are too few cells. Where the identifier's bar is the last, as in
  // "| REQ-1 |", there is nothing after it to search.
  if (idBar >= statusEnd) return false;
  const char* const statusBarAt = findLastByte(data + idBar + 1, data + statusEnd, '|');
  if (statusBarAt == nullptr) return false;
  const char* const phaseBarAt = findLastByte(data + idBar + 1, statusBarAt, '|');
  if (phaseBarAt == nullptr) return false;
  const std::size_t statusBar = static_cast<std::size_t>(statusBarAt - data);
  const std::size_t phaseBar = static_cast<std::size_t>(phaseBarAt - data);
  // `.` takes anything but a line feed, which a line read never holds.
  if (feeds == lineFeeds::possible &&
      std::memchr(data + idBar + 1, '\n', phaseBar - idBar - 1) != nullptr) {
    return false;
  }

  std::size_t word = statusBar + 1;
  while (word < statusEnd && isPatternSpace(data[word])) ++word;
  for (int stars = 0; word < statusEnd && data[word] == '*'; ++stars, ++word) {
    if (stars == 2) return false;
  }
  // The word may run on to the end of the line, past the cell: no bar is in
  // either word, so a match never takes one.
  std::string_view status;
  if (startsWithFolded(data + word, size - word, "complete")) {
    status = "Complete";
  } else if (startsWithFolded(data + word, size - word, "pending")) {
    status = "Pending";
  } else {
    return false;
  }
  row = reqRowView(std::string_view(data + idBegin, idEnd - idBegin),
                   trimmedPhase(data + phaseBar + 1, data + statusBar), status);
  return true;
}

}  // namespace rowScan

}  // namespace plumbline

#endif  // PLUMBLINE_ROW_SCAN_H_
