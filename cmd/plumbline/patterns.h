// How the three fixed patterns are compiled.
//
// Each pattern is compiled once, before main runs, into a process-wide value
// that is only read afterwards. They are compiled in RE2's Latin-1 mode, so
// that every byte of a line is one character: a byte that is not valid UTF-8
// is then an ordinary character that `.` and the negated classes match, as
// the document formats want, where RE2's UTF-8 mode would never match it. The
// patterns themselves hold only ASCII and the em dash, written as its three
// UTF-8 bytes, so they mean the same in either mode. \s is tab, line feed,
// form feed, carriage return and space; \d and \b are ASCII-only; (?i) folds
// only ASCII letters here, since no Latin-1 letter folds to one.
#ifndef PLUMBLINE_PATTERNS_H_
#define PLUMBLINE_PATTERNS_H_

#include <re2/re2.h>

namespace plumbline {

// The pattern's \s: tab, line feed, form feed, carriage return and space.
inline bool isPatternSpace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The pattern's \d: the ASCII digits.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline RE2::Options patternOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return options;
}

}  // namespace plumbline

#endif  // PLUMBLINE_PATTERNS_H_
