// Bytes taken eight or four at a time, in words that read the same on every
// processor: the byte at the lowest address always in the lowest bits, so
// that a constant spelled as bytes (bytesLowFirst("req-")) and a mask of byte
// positions mean the same on little- and big-endian machines; and nibbles
// spread into bytes and gathered back.
//
// This unit knows nothing of what the bytes say.
#ifndef PLUMBLINE_BYTE_WORDS_H_
#define PLUMBLINE_BYTE_WORDS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define PLUMBLINE_NIBBLES_VECTOR 1
#else
#define PLUMBLINE_NIBBLES_VECTOR 0
#endif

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

// Nibbles to bytes and back: the eight nibbles of a 32-bit word, the top one
// first, one to a byte, and the low nibbles of eight bytes gathered into one
// word. With SSE2 on x86-64 in a vector register, in fewer steps than the
// shifts and masks that any other processor takes; both are named, so that
// the tests hold the two to each other.
namespace byteWords {

// The nibbles of `nibbles`, the top one first, as eight bytes to store: the
// first at the lowest address.
inline std::uint64_t spreadNibblesPortable(std::uint32_t nibbles) {
  std::uint64_t x = nibbles;
  x = (x | x << 16) & 0x0000FFFF0000FFFF;
  x = (x | x << 8) & 0x00FF00FF00FF00FF;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0F;
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(x);
  return x;
}

// The eight bytes of `bytes` (loaded by loadLowFirst), each below 16, as the
// nibbles of one word: the lowest byte's in the top nibble.
inline std::uint32_t gatherNibblesPortable(std::uint64_t bytes) {
  std::uint64_t x = __builtin_bswap64(bytes);
  x = (x | x >> 4) & 0x00FF00FF00FF00FF;
  x = (x | x >> 8) & 0x0000FFFF0000FFFF;
  return static_cast<std::uint32_t>(x | x >> 16);
}

}  // namespace byteWords

inline std::uint64_t spreadNibbles(std::uint32_t nibbles) {
#if PLUMBLINE_NIBBLES_VECTOR
  // The bytes of the nibbles, the top byte first; of each, the high nibble
  // and the low one, interleaved.
  const __m128i v = _mm_cvtsi32_si128(static_cast<int>(__builtin_bswap32(nibbles)));
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
  return static_cast<std::uint64_t>(
      _mm_cvtsi128_si64(_mm_unpacklo_epi8(high, _mm_and_si128(v, low4))));
#else
  return byteWords::spreadNibblesPortable(nibbles);
#endif
}

inline std::uint32_t gatherNibbles(std::uint64_t bytes) {
#if PLUMBLINE_NIBBLES_VECTOR
  // Each pair of bytes into the low byte of its 16 bits, the first byte's
  // nibble high, then the four low bytes together, the first lowest.
  const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(bytes));
  const __m128i pairs =
      _mm_and_si128(_mm_or_si128(_mm_slli_epi16(v, 4), _mm_srli_epi16(v, 8)), _mm_set1_epi16(0xFF));
  return __builtin_bswap32(
      static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(pairs, pairs))));
#else
  return byteWords::gatherNibblesPortable(bytes);
#endif
}

}  // namespace plumbline

#endif  // PLUMBLINE_BYTE_WORDS_H_
