// The white space of the two document formats' patterns.
#ifndef PLUMBLINE_PATTERN_SPACE_H_
#define PLUMBLINE_PATTERN_SPACE_H_

#include <cstdint>

namespace plumbline {

// The patterns' \s: tab, line feed, form feed, carriage return and space; not
// the vertical tab, and nothing beyond ASCII.
// One comparison and a bit of a word, for the many bytes that are tested.
inline bool isPatternSpace(char c) {
  constexpr std::uint64_t kSpaces = std::uint64_t{1} << '\t' | std::uint64_t{1} << '\n' |
                                    std::uint64_t{1} << '\f' | std::uint64_t{1} << '\r' |
                                    std::uint64_t{1} << ' ';
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte <= ' ' && (kSpaces >> byte & 1) != 0;
}

}  // namespace plumbline

#endif  // PLUMBLINE_PATTERN_SPACE_H_
