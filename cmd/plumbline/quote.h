// The quoted form of a byte string, as error messages show paths.
//
// quote() wraps its input in double quotes. Inside them a double quote and a
// backslash are each preceded by a backslash; bell, backspace, form feed, line
// feed, carriage return, tab and vertical tab become \a \b \f \n \r \t \v; any
// other byte below 0x20, the byte 0x7F and every byte that is not part of valid
// UTF-8 become \x and two lower-case hex digits (one escape per byte); any
// other code point that is not printable becomes \u and four lower-case hex
// digits, or \U and eight above U+FFFF. Printable characters stand unchanged.
// The output is always valid UTF-8.
#ifndef PLUMBLINE_QUOTE_H_
#define PLUMBLINE_QUOTE_H_

#include <string>
#include <string_view>

namespace plumbline {

// A code point is printable when it is a letter, mark, number, punctuation
// mark or symbol of Unicode 15.0 (general categories L, M, N, P, S), or the
// space U+0020. Everything else, other spaces and separators included, is not.
bool isPrintable(char32_t cp);

std::string quote(std::string_view text);

}  // namespace plumbline

#endif  // PLUMBLINE_QUOTE_H_
