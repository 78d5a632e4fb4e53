// Bytes taken eight or four at a time, in words that read the same on every
// processor: the byte at the lowest address always in the lowest bits, so
// that a constant spelled as bytes (bytesLowFirst("req-")) and a mask of byte
// positions mean the same on little- and big-endian machines.
//
// This unit knows nothing of what the bytes say.
#ifndef PLUMBLINE_BYTE_WORDS_H_
#define PLUMBLINE_BYTE_WORDS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace plumbline {

// The sizeof(Word) bytes at `at`, which must all be readable.
template <class Word>
inline Word loadLowFirst(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof(word));
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof(Word) == 8) return __builtin_bswap64(word);
    if constexpr (sizeof(Word) == 4) return __builtin_bswap32(word);
  }
  return word;
}

// The word whose bytes, the lowest first, are those of `bytes` and then 0.
template <class Word>
constexpr Word bytesLowFirst(std::string_view bytes) {
  Word word = 0;
  for (std::size_t i = 0; i < bytes.size() && i < sizeof(Word); ++i) {
    word |= static_cast<Word>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return word;
}

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// The index of the first byte of `word` (loaded by loadLowFirst) whose high
// bit is set in `marks`, where only high bits are set; 8 when none is.
inline std::size_t firstMarkedByte(std::uint64_t marks) {
  return marks == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

// The high bit of each byte of `word` that is 0, and nothing else: the carry
// of the addition stays within each byte.
inline std::uint64_t zeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F * kEveryByte;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The high bit of each byte of `word` that is not an ASCII digit, and of
// possibly some bytes after the first such one: adding 0x46 carries into the
// high bit of a byte above '9', subtracting '0' borrows into that of a byte
// below it (and of one of 0xBA or more, which the addition carries out of),
// and a carry or borrow only ever reaches the bytes after its own. So the
// first marked byte is exactly the first byte that is not a digit.
inline std::uint64_t nonDigitMarks(std::uint64_t word) {
  return ((word + 0x46 * kEveryByte) | (word - '0' * kEveryByte)) & (0x80 * kEveryByte);
}

}  // namespace plumbline

#endif  // PLUMBLINE_BYTE_WORDS_H_
