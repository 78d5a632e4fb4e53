// Random lines put together from pieces, for holding a matcher written by hand
// to RE2 on many lines: each piece is mostly one of the right choices and
// sometimes a wrong one, so that many lines qualify and many miss by one piece.
#ifndef PLUMBLINE_TESTS_LINE_PIECES_H_
#define PLUMBLINE_TESTS_LINE_PIECES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class linePieces {
 public:
  using Choices = std::initializer_list<const char*>;

  explicit linePieces(unsigned seed) : random_(seed) {}

  // A number from 0 to `most`.
  int upTo(int most) { return std::uniform_int_distribution<int>(0, most)(random_); }

  // One of `choices`.
  std::string pick(Choices choices) {
    const std::size_t i =
        std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_);
    return choices.begin()[i];
  }

  // One of `right` 93 times in 100, one of `wrong` otherwise.
  std::string piece(Choices right, Choices wrong) {
    return upTo(99) < 93 ? pick(right) : pick(wrong);
  }

  // Up to `most` bytes, each one of `bytes`.
  std::string spaces(std::string_view bytes, int most) {
    std::string s;
    for (int n = upTo(most); n > 0; --n) s += bytes[upTo(static_cast<int>(bytes.size()) - 1)];
    return s;
  }

 private:
  std::mt19937 random_;
};

// Holds `byHand` to `reference` on 100,000 lines that `generate` makes from
// the pieces of `seed`: each must give what the reference gives. Lines that
// the reference matches and lines it does not must both be common, or the
// comparison shows little.
template <class Generate, class ByHand, class Reference>
void expectAgreementOnGeneratedLines(unsigned seed, Generate generate, ByHand byHand,
                                     Reference reference) {
  linePieces pieces(seed);
  std::size_t matched = 0;
  const std::size_t lines = 100000;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string line = generate(pieces);
    const auto want = reference(line);
    ASSERT_EQ(byHand(line), want) << line;
    matched += want.has_value();
  }
  EXPECT_GT(matched, lines / 20);
  EXPECT_LT(matched, lines - lines / 20);
}

// A document of lines that `generate` makes from the pieces of `seed`, each
// ended by a line feed or, now and then, a carriage return and a line feed,
// of at least `bytes` bytes: more than one buffer of the line reader, so that
// rows fall across its refills at every offset.
template <class Generate>
std::string generatedDocument(unsigned seed, Generate generate, std::size_t bytes) {
  linePieces pieces(seed);
  std::string content;
  while (content.size() < bytes) content += generate(pieces) + (pieces.upTo(9) ? "\n" : "\r\n");
  return content;
}

// The lines of `content` by the line rules, split here apart from the line
// reader: a line ends at a line feed; one carriage return at its end is
// dropped; the last line counts unless it is empty.
inline std::vector<std::string> splitLines(std::string_view content) {
  std::vector<std::string> lines;
  while (!content.empty()) {
    const std::size_t lf = content.find('\n');
    std::string_view line = content.substr(0, lf);
    content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

#endif  // PLUMBLINE_TESTS_LINE_PIECES_H_
