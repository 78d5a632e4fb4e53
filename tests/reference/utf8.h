// UTF-8 as the tests and fuzzers decode it, written apart from the command's
// own decoding (the quoted form, the trim), so that the two can be held
// against each other.
#ifndef PLUMBLINE_TESTS_REFERENCE_UTF8_H_
#define PLUMBLINE_TESTS_REFERENCE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace reference {

// The length of the valid UTF-8 sequence that `s` starts with, setting `cp`
// to its code point, or 0 when none starts there (an empty text, a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate or a
// value above U+10FFFF). It decodes by the lead byte's bit pattern and only
// then rules out the forbidden values.
inline std::size_t decodeUtf8(std::string_view s, char32_t& cp) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len;
  if ((b0 & 0x80) == 0) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return len;
}

inline bool isValidUtf8(std::string_view s) {
  while (!s.empty()) {
    char32_t cp;
    const std::size_t len = decodeUtf8(s, cp);
    if (len == 0) return false;
    s.remove_prefix(len);
  }
  return true;
}

inline void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace reference

#endif  // PLUMBLINE_TESTS_REFERENCE_UTF8_H_
