#include "row_scan.h"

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

}  // namespace plumbline
