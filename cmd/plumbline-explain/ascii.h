// Small tests of ASCII text that the near-miss heuristics share.
#ifndef PLUMBLINE_EXPLAIN_ASCII_H_
#define PLUMBLINE_EXPLAIN_ASCII_H_

#include <cstddef>
#include <string_view>

#include "digits.h"  // isDigit, the ASCII digits

namespace plumbline::explain {

inline constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A letter or digit: what a word is made of, for the heuristics.
inline bool isWordish(char c) { return isAsciiLetter(c) || isDigit(c); }
inline bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline char lowered(char c) { return isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` starts with `word`, ASCII letters in either case; `word` is
// in lower case.
inline bool startsFolded(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lowered(text[i]) != word[i]) return false;
  }
  return true;
}

inline bool equalsFolded(std::string_view text, std::string_view word) {
  return text.size() == word.size() && startsFolded(text, word);
}

// The length of the run of ASCII letters at the start of `text`.
inline std::size_t letterRun(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && isAsciiLetter(text[n])) ++n;
  return n;
}

// Spaces and tabs, the indent of a Markdown line.
inline std::size_t indentOf(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && (text[n] == ' ' || text[n] == '\t')) ++n;
  return n;
}

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_ASCII_H_
