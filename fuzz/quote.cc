// The quoted form of arbitrary bytes.
//
// The harness decodes quote()'s output by the escape rules and asserts for
// every input:
// - the output is valid UTF-8 between two double quotes;
// - outside an escape it holds only printable characters (isPrintable, and
//   none of a list of code points that are never printable), and never a bare
//   double quote or backslash;
// - every escape is well-formed and the one the rules choose: a control with
//   a letter of its own uses it; \x stands only for another byte below 0x20,
//   0x7F, or a byte that begins no valid UTF-8 sequence in the input; \u and
//   \U stand only for a code point above U+007F that is not printable, \u up
//   to U+FFFF and \U above;
// - decoding gives back the input, byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "quote.h"
#include "utf8.h"

namespace {

// The value of `digits` lower-case hex digits at the start of `s`; aborts on
// anything else.
char32_t hexValue(std::string_view s, std::size_t digits) {
  FUZZ_CHECK(s.size() >= digits);
  char32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = s[i];
    FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    value = value * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return value;
}

// The byte a control escape letter stands for, or 0 when `c` is none.
char controlFor(char c) {
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return 0;
  }
}

bool hasControlLetter(char32_t byte) { return byte >= '\a' && byte <= '\r'; }

// Code points that are never printable, by a rule of their own, so that the
// harness does not only take isPrintable's word for what may stand bare: the
// ASCII and C1 controls, the other spaces and separators of Latin-1 and of
// general punctuation, a few format characters, the surrogates, private use
// and the noncharacters at the end of each plane.
bool neverPrintable(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0xA0) || cp == 0xAD) return true;
  if ((cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F)) return true;
  if (cp == 0xFEFF || (cp >= 0xD800 && cp <= 0xF8FF) || cp >= 0xF0000) return true;
  return (cp & 0xFFFE) == 0xFFFE;
}

// Decodes the escape at the start of `body` (a backslash) onto `decoded`, with
// `input` the text that was quoted, and returns the escape's length.
std::size_t decodeEscape(std::string_view body, std::string_view input, std::string& decoded) {
  FUZZ_CHECK(body.size() >= 2);
  const char letter = body[1];
  if (letter == '"' || letter == '\\') {
    decoded += letter;
    return 2;
  }
  if (const char control = controlFor(letter)) {
    decoded += control;
    return 2;
  }
  if (letter == 'x') {
    const char32_t byte = hexValue(body.substr(2), 2);
    if (byte < 0x80) {
      FUZZ_CHECK((byte < 0x20 && !hasControlLetter(byte)) || byte == 0x7F);
    } else {
      char32_t cp;
      FUZZ_CHECK(reference::decodeUtf8(input.substr(decoded.size()), cp) == 0);
    }
    decoded += static_cast<char>(byte);
    return 4;
  }
  FUZZ_CHECK(letter == 'u' || letter == 'U');
  const std::size_t digits = letter == 'u' ? 4 : 8;
  const char32_t cp = hexValue(body.substr(2), digits);
  FUZZ_CHECK(cp >= 0x80 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
  FUZZ_CHECK(letter == 'u' ? cp <= 0xFFFF : cp > 0xFFFF);
  FUZZ_CHECK(!plumbline::isPrintable(cp));
  reference::appendUtf8(decoded, cp);
  return 2 + digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string quoted = plumbline::quote(input);
  FUZZ_CHECK(reference::isValidUtf8(quoted));
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');

  std::string_view body(quoted);
  body = body.substr(1, body.size() - 2);
  std::string decoded;
  while (!body.empty()) {
    if (body[0] == '\\') {
      body.remove_prefix(decodeEscape(body, input, decoded));
      continue;
    }
    char32_t cp;
    const std::size_t len = reference::decodeUtf8(body, cp);
    FUZZ_CHECK(len > 0);
    FUZZ_CHECK(cp != '"' && plumbline::isPrintable(cp) && !neverPrintable(cp));
    decoded.append(body.substr(0, len));
    body.remove_prefix(len);
  }
  FUZZ_CHECK(decoded == input);
  return 0;
}
