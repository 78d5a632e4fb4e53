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

#include <cstddef>
#include <span>
#include <string_view>

#include "digits.h"  // isDigit, the patterns' \d

namespace plumbline {

// The pattern's \s: tab, line feed, form feed, carriage return and space.
inline bool isPatternSpace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

inline RE2::Options patternOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return options;
}

// The most groups matchPattern hands back: the whole match and three groups.
inline constexpr std::size_t kMaxPatternGroups = 4;

// Whether `re` matches somewhere in text[from, text.size()), leftmost-first,
// with text[0, from) as the context before it. On a match, groups[0] is the
// whole match and groups[i] the i-th group (empty and null when the group took
// no part), each a view into `text`; `groups` holds at most kMaxPatternGroups.
//
// This is the one place where RE2's text type meets std::string_view. RE2 up
// to 2022 has a StringPiece of its own; from 2023 on re2::StringPiece names
// absl::string_view, which on Debian is abseil's own type and converts neither
// to nor from std::string_view. Both are built from and read as a pointer and
// a size, so that is how they are passed here.
inline bool matchPattern(const RE2& re, std::string_view text, std::size_t from,
                         std::span<std::string_view> groups = {}) {
  re2::StringPiece pieces[kMaxPatternGroups];
  const int n =
      static_cast<int>(groups.size() < kMaxPatternGroups ? groups.size() : kMaxPatternGroups);
  if (!re.Match(re2::StringPiece(text.data(), text.size()), from, text.size(), RE2::UNANCHORED,
                n > 0 ? pieces : nullptr, n)) {
    return false;
  }
  for (int i = 0; i < n; ++i) groups[i] = std::string_view(pieces[i].data(), pieces[i].size());
  return true;
}

}  // namespace plumbline

#endif  // PLUMBLINE_PATTERNS_H_
