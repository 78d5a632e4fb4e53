#include "quote.h"

#include <algorithm>
#include <iterator>

namespace plumbline {
namespace {

struct printableRange {
  char32_t lo;
  char32_t hi;
};

// Printable code points as sorted, disjoint closed ranges.
constexpr printableRange kPrintable[] = {
#include "printable_table.inc"
};

constexpr char kHex[] = "0123456789abcdef";

// Appends `backslash letter` and `digits` lower-case hex digits of value.
void appendHexEscape(std::string& out, char letter, char32_t value, int digits) {
  out += '\\';
  out += letter;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// Decodes one UTF-8 sequence at the start of s (non-empty). Returns its length
// and sets cp, or returns 0 when the first byte does not begin a valid
// sequence: an overlong form, a surrogate, a value above U+10FFFF, a stray
// continuation byte or a truncated sequence.
size_t decodeRune(std::string_view s, char32_t& cp) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  size_t len;
  char32_t min;
  // The accepted range of the second byte; later bytes are 0x80..0xBF.
  unsigned char lo2 = 0x80, hi2 = 0xBF;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
    if (b0 == 0xE0) lo2 = 0xA0;  // overlong below U+0800
    if (b0 == 0xED) hi2 = 0x9F;  // surrogates U+D800..U+DFFF
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
    if (b0 == 0xF0) lo2 = 0x90;  // overlong below U+10000
    if (b0 == 0xF4) hi2 = 0x8F;  // above U+10FFFF
  } else {
    return 0;  // continuation byte, C0, C1 or F5..FF
  }
  if (s.size() < len || byte(1) < lo2 || byte(1) > hi2) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  return cp >= min ? len : 0;
}

}  // namespace

bool isPrintable(char32_t cp) {
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  const auto* it = std::upper_bound(std::begin(kPrintable), std::end(kPrintable), cp,
                                    [](char32_t c, const printableRange& r) { return c < r.lo; });
  return it != std::begin(kPrintable) && cp <= std::prev(it)->hi;
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    char32_t cp = 0;
    const size_t len = decodeRune(text, cp);
    if (len == 0) {
      appendHexEscape(out, 'x', static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (isPrintable(cp)) {
          out.append(text.substr(0, len));
        } else if (cp < 0x80) {
          appendHexEscape(out, 'x', cp, 2);
        } else if (cp <= 0xFFFF) {
          appendHexEscape(out, 'u', cp, 4);
        } else {
          appendHexEscape(out, 'U', cp, 8);
        }
    }
    text.remove_prefix(len);
  }
  out += '"';
  return out;
}

}  // namespace plumbline
