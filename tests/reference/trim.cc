#include "trim.h"

#include <cstddef>
#include <vector>

#include "utf8.h"

namespace reference {

const std::set<char32_t>& whiteSpace() {
  static const std::set<char32_t> spaces = {
      0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020,                          // ASCII
      0x0085, 0x00A0, 0x1680,                                                  // Latin-1, Ogham
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,  // the spaces
      0x2009, 0x200A,                                                          // of U+2000
      0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
  };
  return spaces;
}

std::string_view trim(std::string_view text) {
  // The characters of the text from the front: where each starts and whether
  // it is white space. A byte that starts no valid sequence is a character of
  // its own and never white space.
  struct character {
    std::size_t at, size;
    bool space;
  };
  std::vector<character> characters;
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t size = decodeUtf8(text.substr(at), cp);
    characters.push_back({at, size == 0 ? 1 : size, size != 0 && whiteSpace().count(cp) != 0});
    at += characters.back().size;
  }
  std::size_t first = 0, last = characters.size();
  while (first < last && characters[first].space) ++first;
  while (last > first && characters[last - 1].space) --last;
  if (first == last) return text.substr(0, 0);
  const std::size_t begin = characters[first].at;
  const std::size_t end = characters[last - 1].at + characters[last - 1].size;
  return text.substr(begin, end - begin);
}

std::string statusWord(std::string_view word) {
  std::string out(trim(word));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (i == 0 && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
    if (i > 0 && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace reference
