/*
 * Holds quote and isPrintable to tables of literal expectations. The first test gives quote short
 * inputs: control characters, code points that are not printable, printable text and malformed
 * bytes. The second repeats a mixture of these into one long input, and the last asks isPrintable
 * directly about the edges of its ranges. The loops use EXPECT_EQ, so a failing case is reported
 * and the cases after it still run.
 */
#include "quote.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace plumbline {
namespace {

using namespace std::string_view_literals;

struct QuoteCase {
  std::string_view input;
  std::string_view want;
};

TEST(QuoteTest, EscapesEachClass) {
  // A raw literal in `want` spells an escape out as text, backslash included; an ordinary literal
  // stands where a printable character must come through as its own bytes. The sv suffix keeps an
  // input that starts with NUL from being cut to length zero. One literal is split before its `a`
  // because a hex escape takes in every hex digit that follows it.
  const QuoteCase cases[] = {
      {"", R"("")"},
      {".brindle/ROADMAP.md", R"(".brindle/ROADMAP.md")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {"\x00\x01\x1b\x1f\x7f"sv, R"("\x00\x01\x1b\x1f\x7f")"},
      // Valid code points that are not printable.
      {"a\u00a0b", R"("a\u00a0b")"},
      {"\xc2\x85", R"("\u0085")"},
      {"\u00ad\u200b\u2028\ufeff", R"("\u00ad\u200b\u2028\ufeff")"},
      {"\ue000", R"("\ue000")"},
      {"\xef\xbf\xbf", R"("\uffff")"},
      {"\U000f0000", R"("\U000f0000")"},
      {"\u0378", R"("\u0378")"},
      {"\U000e0080\U0003fffd", R"("\U000e0080\U0003fffd")"},
      // Printable characters of each encoded length stand unchanged.
      {"caf\u00e9 \u2713 \U0001f600 \u4e2d", "\"caf\u00e9 \u2713 \U0001f600 \u4e2d\""},
      {"\ufffd", "\"\ufffd\""},
      // Bytes that are not valid UTF-8: one escape each, then decoding resumes.
      {"caf\xe9", R"("caf\xe9")"},
      {"\x80\xbf", R"("\x80\xbf")"},
      {"\xe2\x9c", R"("\xe2\x9c")"},
      {"\xe2\x9c"
       "a\xe2\x9c\x93",
       "\"\\xe2\\x9ca\u2713\""},
      {"\xe2(\xa1", R"("\xe2(\xa1")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xc1\xbf", R"("\xc1\xbf")"},
      {"\xe0\x80\xaf", R"("\xe0\x80\xaf")"},
      {"\xf0\x80\x80\xaf", R"("\xf0\x80\x80\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xed\xbf\xbf", R"("\xed\xbf\xbf")"},
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      {"\xf5\x80\x80\x80\xff", R"("\xf5\x80\x80\x80\xff")"},
      {"\xf0\x9f\x98", R"("\xf0\x9f\x98")"},
      // A lead byte where a third or a fourth byte is due ends the sequence
      // before it, and begins the next.
      {"\xe4\xb8\xe4\xb8\xad", "\"\\xe4\\xb8\u4e2d\""},
      {"\xe2\x9c\xc3\xa9", "\"\\xe2\\x9c\u00e9\""},
      {"\xf0\x9f\xf0\x9f\x98\x80", "\"\\xf0\\x9f\U0001f600\""},
      {"\xf0\x9f\x98\xf0\x9f\x98\x80", "\"\\xf0\\x9f\\x98\U0001f600\""},
      {"\xf0\x9f\x98\xe2\x9c\x93", "\"\\xf0\\x9f\\x98\u2713\""},
      {"\xe2\x9c\xff", R"("\xe2\x9c\xff")"},
      // The nearest valid neighbours of the rejected forms.
      {"\xed\x9f\xbf", R"("\ud7ff")"},
      {"\xee\x80\x80", R"("\ue000")"},
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      {"\xe0\xa0\x80", "\"\xe0\xa0\x80\""},
      {"\xf0\x90\x80\x80", "\"\xf0\x90\x80\x80\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote(c.input), c.want) << "case " << (&c - cases);
  }
}

TEST(QuoteTest, LongInputIsQuotedPieceByPiece) {
  const std::string_view piece = "d\u00e9j\u00e0/\xe9\t\U0001f600\u2028";
  // In a raw literal \xe9 is four characters of text. That byte could lead a three-byte sequence,
  // but the tab after it is no continuation byte, so it is escaped alone.
  const std::string_view quotedPiece = R"(déjà/\xe9\t😀\u2028)";
  std::string input, want = "\"";
  // A piece is 16 bytes, so 6400 of them bring the input to exactly 102400 bytes.
  while (input.size() < 100 * 1024) {
    input += piece;
    want += quotedPiece;
  }
  want += '"';
  EXPECT_EQ(quote(input), want);
}

// Neighbours such as 0x0377 and 0x0378 stand on either side of a boundary, so a range that is off
// by one fails. The last value lies above the largest code point and must still give false.
TEST(IsPrintableTest, RangeEdges) {
  const struct {
    char32_t cp;
    bool want;
  } cases[] = {
      {0x0000, false},  {0x001f, false},  {0x0020, true},    {0x007e, true},    {0x007f, false},
      {0x009f, false},  {0x00a0, false},  {0x00a1, true},    {0x00ad, false},   {0x0377, true},
      {0x0378, false},  {0x3000, false},  {0x4e00, true},    {0x7000, true},    {0x9fff, true},
      {0xac00, true},   {0xac01, true},   {0xd7a3, true},    {0xd7a4, false},   {0xd800, false},
      {0xdfff, false},  {0xe000, false},  {0xfeff, false},   {0xfffd, true},    {0xffff, false},
      {0x17000, true},  {0x18000, true},  {0x187f7, true},   {0x187f8, false},  {0x1f600, true},
      {0x2a6df, true},  {0x2a6e0, false}, {0x323af, true},   {0x323b0, false},  {0xe01ef, true},
      {0xe01f0, false}, {0xf0000, false}, {0x10ffff, false}, {0x110000, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPrintable(c.cp), c.want) << std::hex << "U+" << static_cast<uint32_t>(c.cp);
  }
}

}  // namespace
}  // namespace plumbline
