// ASCII digits, and runs of them packed into the nibbles of a word.
//
// A digit packed into four bits is its value plus one, so that 0 can mean "no
// digit": words of digit runs packed from the top down compare as the runs'
// bytes do, a shorter run that is a prefix of a longer one first. Both the
// milestone versions of the drift rules and the identifiers of the report are
// packed so.
#ifndef PLUMBLINE_DIGITS_H_
#define PLUMBLINE_DIGITS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plumbline {

// The ASCII digits 0 to 9, which are the patterns' \d.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `word` with `digits`, which must all be digits, appended below it, four
// bits each, the last in the lowest nibble. The caller keeps the digits few
// enough for the word.
inline std::uint64_t appendKnownDigitNibbles(std::uint64_t word, std::string_view digits) {
  const char* const data = digits.data();
  for (std::size_t i = 0; i < digits.size(); ++i) {
    word = word << 4 | static_cast<std::uint64_t>(data[i] - '0' + 1);
  }
  return word;
}

// The same, or nothing if one of `digits` is not a digit.
inline std::optional<std::uint64_t> appendDigitNibbles(std::uint64_t word,
                                                       std::string_view digits) {
  for (const char c : digits) {
    if (!isDigit(c)) return std::nullopt;
  }
  return appendKnownDigitNibbles(word, digits);
}

}  // namespace plumbline

#endif  // PLUMBLINE_DIGITS_H_
