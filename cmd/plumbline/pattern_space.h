// The white space of the two document formats' patterns.
#ifndef PLUMBLINE_PATTERN_SPACE_H_
#define PLUMBLINE_PATTERN_SPACE_H_

namespace plumbline {

// The patterns' \s: tab, line feed, form feed, carriage return and space; not
// the vertical tab, and nothing beyond ASCII.
inline bool isPatternSpace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace plumbline

#endif  // PLUMBLINE_PATTERN_SPACE_H_
