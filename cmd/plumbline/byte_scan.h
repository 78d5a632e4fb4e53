// Searching a stretch of bytes for one byte value, from the front or from the
// back, and counting it, many bytes at a time.
//
// Lines and cells are searched so often that a call per search, or a byte at
// a time, would cost more than the search itself: these are inline, and look
// at sixteen bytes at once with SSE2 (x86-64) or NEON (arm64), eight at once
// on any other processor. Both paths give the same answers everywhere; the
// portable one is named too, so that the tests hold the two to each other.
// Nothing outside [from, end) is read, and `from` must not lie after `end`:
// builds for debugging and under the sanitizers (PLUMBLINE_CHECKED) abort
// where it does, since a reversed range is a fault of the caller's that the
// searches would otherwise pass over in silence.
//
// This unit knows nothing of what the bytes say.
#ifndef PLUMBLINE_BYTE_SCAN_H_
#define PLUMBLINE_BYTE_SCAN_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define PLUMBLINE_BYTE_SCAN_VECTOR 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#define PLUMBLINE_BYTE_SCAN_VECTOR 1
#else
#define PLUMBLINE_BYTE_SCAN_VECTOR 0
#endif

namespace plumbline {

namespace byteScan {

// Aborts, in a checked build, where [from, end) is reversed.
inline void expectRange([[maybe_unused]] const char* from, [[maybe_unused]] const char* end) {
#if defined(PLUMBLINE_CHECKED)
  if (from > end) {
    std::fputs("plumbline: a byte search was given a reversed range\n", stderr);
    std::abort();
  }
#endif
}

// Eight bytes at a time, on every processor.
inline const char* firstPortable(const char* from, const char* end, char byte) {
  const std::uint64_t pattern = static_cast<unsigned char>(byte) * kEveryByte;
  for (; end - from >= 8; from += 8) {
    if (const std::uint64_t m = zeroBytes(loadLowFirst<std::uint64_t>(from) ^ pattern)) {
      return from + std::countr_zero(m) / 8;
    }
  }
  for (; from < end; ++from) {
    if (*from == byte) return from;
  }
  return end;
}

inline const char* lastPortable(const char* from, const char* end, char byte) {
  const std::uint64_t pattern = static_cast<unsigned char>(byte) * kEveryByte;
  for (; end - from >= 8; end -= 8) {
    if (const std::uint64_t m = zeroBytes(loadLowFirst<std::uint64_t>(end - 8) ^ pattern)) {
      return end - 8 + (63 - std::countl_zero(m)) / 8;
    }
  }
  for (; end > from; --end) {
    if (end[-1] == byte) return end - 1;
  }
  return nullptr;
}

// The bytes of [from, end) that equal `byte`: those of each eight marked by
// zeroBytes, the marks summed into the top byte by one multiplication.
inline std::size_t countPortable(const char* from, const char* end, char byte) {
  const std::uint64_t pattern = static_cast<unsigned char>(byte) * kEveryByte;
  std::size_t count = 0;
  for (; end - from >= 8; from += 8) {
    const std::uint64_t marks = zeroBytes(loadLowFirst<std::uint64_t>(from) ^ pattern);
    count += static_cast<std::size_t>((marks >> 7) * kEveryByte >> 56);
  }
  for (; from < end; ++from) count += *from == byte;
  return count;
}

#if PLUMBLINE_BYTE_SCAN_VECTOR
// The bytes among the sixteen at `at` that equal `byte`, as a mask with
// kMaskBits bits for each byte, the byte at the lowest address lowest.
#if defined(__SSE2__)
inline constexpr int kMaskBits = 1;
inline std::uint64_t matches16(const char* at, char byte) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
}
#else
// NEON has no byte mask of its own; narrowing each 16-bit lane of the
// comparison by 4 bits leaves 4 bits a byte in one 64-bit word.
inline constexpr int kMaskBits = 4;
inline std::uint64_t matches16(const char* at, char byte) {
  const uint8x16_t equal = vceqq_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(at)),
                                    vdupq_n_u8(static_cast<std::uint8_t>(byte)));
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(equal), 4)), 0);
}
#endif
#endif

}  // namespace byteScan

// Where the first `byte` in [from, end) is, or `end` if there is none.
inline const char* findFirstByte(const char* from, const char* end, char byte) {
  byteScan::expectRange(from, end);
#if PLUMBLINE_BYTE_SCAN_VECTOR
  // Thirty-two bytes a step, their two masks tested as one, while there are.
  for (; end - from >= 32; from += 32) {
    const std::uint64_t low = byteScan::matches16(from, byte);
    const std::uint64_t high = byteScan::matches16(from + 16, byte);
    if ((low | high) != 0) {
      return low != 0 ? from + std::countr_zero(low) / byteScan::kMaskBits
                      : from + 16 + std::countr_zero(high) / byteScan::kMaskBits;
    }
  }
  for (; end - from >= 16; from += 16) {
    if (const std::uint64_t m = byteScan::matches16(from, byte)) {
      return from + std::countr_zero(m) / byteScan::kMaskBits;
    }
  }
#endif
  return byteScan::firstPortable(from, end, byte);
}

// Where the last `byte` in [from, end) is, or null if there is none.
inline const char* findLastByte(const char* from, const char* end, char byte) {
  byteScan::expectRange(from, end);
#if PLUMBLINE_BYTE_SCAN_VECTOR
  for (; end - from >= 16; end -= 16) {
    if (const std::uint64_t m = byteScan::matches16(end - 16, byte)) {
      return end - 16 + (63 - std::countl_zero(m)) / byteScan::kMaskBits;
    }
  }
#endif
  return byteScan::lastPortable(from, end, byte);
}

// How many bytes of [from, end) equal `byte`. With vectors, 64 bytes a step in
// four independent lanes of sixteen byte counters each (GCC's vector types,
// SSE2 or NEON), which are added up before any can pass 255.
inline std::size_t countByte(const char* from, const char* end, char byte) {
  byteScan::expectRange(from, end);
#if PLUMBLINE_BYTE_SCAN_VECTOR
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  constexpr std::size_t kBlock = 4 * sizeof(bytes16);
  bytes16 pattern;
  std::memset(&pattern, byte, sizeof(pattern));
  std::size_t count = 0;
  while (static_cast<std::size_t>(end - from) >= kBlock) {
    const std::size_t blocks =
        std::min<std::size_t>(static_cast<std::size_t>(end - from) / kBlock, 255);
    bytes16 lanes[4] = {};
    for (std::size_t b = 0; b < blocks; ++b, from += kBlock) {
      for (std::size_t lane = 0; lane < 4; ++lane) {
        bytes16 block;
        std::memcpy(&block, from + lane * sizeof(bytes16), sizeof(block));
        lanes[lane] -= reinterpret_cast<bytes16>(block == pattern);  // a match is all ones
      }
    }
    for (const bytes16& lane : lanes) {
      for (std::size_t i = 0; i < sizeof(bytes16); ++i) count += lane[i];
    }
  }
  return count + byteScan::countPortable(from, end, byte);
#else
  return byteScan::countPortable(from, end, byte);
#endif
}

}  // namespace plumbline

#endif  // PLUMBLINE_BYTE_SCAN_H_
