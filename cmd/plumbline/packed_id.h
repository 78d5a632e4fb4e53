// Requirement identifiers packed into 64-bit words that sort as their bytes.
//
// An identifier of the common shape, REQ- in any letter case and then one to
// kMaxPackedDigits ASCII digits, or no digit, is packed into one word: bits 62
// to 60 hold the case of R, E and Q (1 for lower case, which sorts after
// upper); bits 59 to 4 the digits, one to each four bits from the top, each as
// its value plus one and 0 after the last; bit 63 and bits 3 to 0 are 0, free
// for the caller. Comparing two packed words as numbers compares the two
// identifiers' bytes, a prefix first. Any other identifier is not packed.
//
// In the header, so that a loop that packs an identifier for each of many rows
// needs no call for one of the common length.
#ifndef PLUMBLINE_PACKED_ID_H_
#define PLUMBLINE_PACKED_ID_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "byte_words.h"
#include "id_prefix.h"

namespace plumbline {

inline constexpr std::size_t kMaxPackedDigits = 14;
inline constexpr std::size_t kMaxPackedIdBytes = 4 + kMaxPackedDigits;

// What packId gives for an identifier that cannot be packed: bit 63, which
// no packed word has.
inline constexpr std::uint64_t kNotPacked = std::uint64_t{1} << 63;

// The word of `id`, or kNotPacked.
std::uint64_t packId(std::string_view id);

// The word of `id`, which is known to be REQ- in some letter case and one or
// more ASCII digits, as the row scan gives it: packId(id), without checking
// again what the scan has checked. Any other `id` gives a word of no meaning.
std::uint64_t packRowId(std::string_view id);

// Bits 62 to 31 of packRowId(id) as a word of their own, for an `id` as the
// row scan gives it with four to seven digits, whose bits 30 to 0 are 0: what
// unpackTopOfId takes back. Any other `id` gives a word of no meaning.
std::uint32_t packTopOfRowId(std::string_view id);

// Writes the identifier packed in `word` (its bits 63 and 3 to 0 are ignored)
// to `out` and returns its length. Writes kUnpackBytes in all, whatever the
// length.
inline constexpr std::size_t kUnpackBytes = 4 + 16;
std::size_t unpackId(std::uint64_t word, char* out);

// unpackId for a word of at most seven digits given by its bits 62 to 31,
// which are the 32 bits of `top` (its bit 0 is ignored): writes
// kUnpackBytes - 8 in all.
std::size_t unpackTopOfId(std::uint32_t top, char* out);

// ---------------------------------------------------------------------------
// The arithmetic, a SWAR (SIMD within a register) step for each part.

namespace packedIdDetail {

// The case bits of the four bytes at `id`, which are REQ- in some letter
// case, those of R, E and Q in bits 2, 1 and 0 (1 for lower case); and the
// same where the bytes may be anything, kNotPacked where they are not REQ-. The case bits (bits 5,
// 13 and 21) are multiplied into bits 23, 22 and 21, where no other product lands.
inline std::uint64_t caseBitsOf(const char* id) {
  return (loadLowFirst<std::uint32_t>(id) & 0x00202020) * 0x40201 >> 21 & 7;
}
inline std::uint64_t prefixCaseBits(const char* id) {
  return isReqPrefix(id) ? caseBitsOf(id) : kNotPacked;
}

// The digits in the low 8 - drop / 8 bytes of `word`, the first lowest, in
// the nibbles of the low 32 bits, the first in bits 31 to 28 and 0 after the
// last: each digit its value plus one, gathered into nibbles. The bytes above
// the digits must be 0.
inline std::uint64_t digitNibbles(std::uint64_t word, int drop) {
  return gatherNibbles(word - (('0' - 1) * kEveryByte >> drop));
}

// packId for the identifiers that do not have four to eight digits: out of
// line, and so out of the caller's loop.
std::uint64_t packIdDigitByDigit(std::string_view id);

// The eight digits in the four bits each of the low 32 bits of `nibbles`, the
// first at the top, as eight bytes to store, the first at the lowest address:
// each nibble spread into a byte of its own, and then its value plus '0' - 1,
// which makes the digit of a nibble that holds one.
inline std::uint64_t digitBytes(std::uint64_t nibbles) {
  return spreadNibbles(static_cast<std::uint32_t>(nibbles)) + 0x2F2F2F2F2F2F2F2F;
}

}  // namespace packedIdDetail

// An identifier of four to eight digits, the most common, is checked and
// packed all at once, without a loop: its last eight bytes, shifted down to
// the digits and with the bytes above them made '0', are all digits exactly
// when nonDigitMarks marks none of them.
inline std::uint64_t packId(std::string_view id) {
  using namespace packedIdDetail;
  const std::size_t digits = id.size() - 4;  // very large for fewer than four bytes
  if (digits - 4 > 4) return packIdDigitByDigit(id);
  // '0' in the 8 - digits bytes above the digits, for 4 to 8 digits.
  static constexpr std::uint64_t kZerosAbove[5] = {0x3030303000000000, 0x3030300000000000,
                                                   0x3030000000000000, 0x3000000000000000, 0};
  const std::uint64_t caseBits = prefixCaseBits(id.data());
  const int drop = static_cast<int>(8 * (8 - digits));
  const std::uint64_t word = loadLowFirst<std::uint64_t>(id.data() + id.size() - 8) >> drop;
  const std::uint64_t filled = word | kZerosAbove[digits - 4];
  const bool valid = caseBits != kNotPacked && nonDigitMarks(filled) == 0;
  const std::uint64_t packed = caseBits << 60 | digitNibbles(word, drop) << 28;
  return valid ? packed : kNotPacked;
}

// An identifier of four to eight digits, the most common, goes as one word,
// its case bits taken without a check; the others as by packId.
inline std::uint64_t packRowId(std::string_view id) {
  using namespace packedIdDetail;
  const std::size_t digits = id.size() - 4;
  if (digits - 4 > 4) return packId(id);
  const int drop = static_cast<int>(8 * (8 - digits));
  const std::uint64_t word = loadLowFirst<std::uint64_t>(id.data() + id.size() - 8) >> drop;
  return caseBitsOf(id.data()) << 60 | digitNibbles(word, drop) << 28;
}

// The same word, its top bits made where they are kept: the case bits (bits
// 5, 13 and 21 of the prefix) multiplied straight into bits 31, 30 and 29,
// where no other product lands, and the digits' nibbles, of which the eighth
// is 0, three bits down.
inline std::uint32_t packTopOfRowId(std::string_view id) {
  using namespace packedIdDetail;
  const std::size_t digits = id.size() - 4;
  const int drop = static_cast<int>(8 * (8 - digits));
  const std::uint64_t word = loadLowFirst<std::uint64_t>(id.data() + id.size() - 8) >> drop;
  constexpr std::uint32_t kToTop = 1u << 26 | 1u << 17 | 1u << 8;
  const std::uint32_t caseBits = (loadLowFirst<std::uint32_t>(id.data()) & 0x00202020) * kToTop;
  return (caseBits & 0xE0000000) | digitNibbles(word, drop) >> 3;
}

// The digits go as sixteen bytes at once, or eight, without a loop.
namespace packedIdDetail {
inline constexpr char kPrefixes[8][4] = {
    {'R', 'E', 'Q', '-'}, {'R', 'E', 'q', '-'}, {'R', 'e', 'Q', '-'}, {'R', 'e', 'q', '-'},
    {'r', 'E', 'Q', '-'}, {'r', 'E', 'q', '-'}, {'r', 'e', 'Q', '-'}, {'r', 'e', 'q', '-'}};

// The prefix of case bits `caseBits` and the first eight digits of `nibbles`
// (eight nibbles, 0 after the last digit) to `out`; the length of the two.
inline std::size_t unpackFirstEight(std::uint64_t caseBits, std::uint32_t nibbles, char* out) {
  std::memcpy(out, kPrefixes[caseBits], 4);
  const std::uint64_t first = digitBytes(nibbles);
  std::memcpy(out + 4, &first, sizeof(first));
  // Eight nibbles of 0, no digit at all, have 32 trailing zero bits; the bit
  // above them spares the count a test for 0.
  const std::uint64_t marked = std::uint64_t{nibbles} | std::uint64_t{1} << 32;
  return 4 + 8 - static_cast<std::size_t>(std::countr_zero(marked)) / 4;
}
}  // namespace packedIdDetail

inline std::size_t unpackId(std::uint64_t word, char* out) {
  using namespace packedIdDetail;
  // The 14 digit nibbles, 0 after the last, and two more of 0.
  const std::uint64_t nibbles = (word >> 4 & ((std::uint64_t{1} << 56) - 1)) << 8;
  std::memcpy(out, kPrefixes[word >> 60 & 7], 4);
  const std::uint64_t first = digitBytes(nibbles >> 32);
  std::memcpy(out + 4, &first, sizeof(first));
  const std::uint64_t second = digitBytes(nibbles);
  std::memcpy(out + 12, &second, sizeof(second));
  // Sixteen nibbles of 0, no digit at all, have 64 trailing zero bits.
  const std::size_t digits = 16 - static_cast<std::size_t>(std::countr_zero(nibbles)) / 4;
  return 4 + digits;
}

inline std::size_t unpackTopOfId(std::uint32_t top, char* out) {
  // Bits 62 to 60 of the word are the case, bits 59 to 32 the seven digits.
  return packedIdDetail::unpackFirstEight(top >> 29, top << 3 & ~std::uint32_t{0xF}, out);
}

}  // namespace plumbline

#endif  // PLUMBLINE_PACKED_ID_H_
