// White space as the tests and fuzzers trim it, apart from the command's
// trimSpace and the row scan's status word: the text decoded from the front, one code
// point or one byte that is not valid UTF-8 at a time, by the decoder of
// utf8.h, and each character looked up in a set of the white space code
// points.
#ifndef PLUMBLINE_TESTS_REFERENCE_TRIM_H_
#define PLUMBLINE_TESTS_REFERENCE_TRIM_H_

#include <set>
#include <string>
#include <string_view>

namespace reference {

// The white space that a phase and a status lose at both ends: the six of
// ASCII (tab, line feed, vertical tab, form feed, carriage return, space) and
// the nineteen beyond it.
const std::set<char32_t>& whiteSpace();

// `text` without the white space at either end. Trimming stops at any other
// character and at a byte that is not valid UTF-8.
std::string_view trim(std::string_view text);

// The status word as a row holds it: trimmed, then its first byte in upper
// case and the rest in lower case, ASCII letters only.
std::string statusWord(std::string_view word);

}  // namespace reference

#endif  // PLUMBLINE_TESTS_REFERENCE_TRIM_H_
