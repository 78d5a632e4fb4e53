// Stores of 32 bytes at a time, where the processor has them.
//
// copy32(out, from) copies 32 bytes. Compiled for any x86-64 processor, it
// takes two 16-byte stores, as it does on other processors in pieces of
// their own; in a function marked PLUMBLINE_WIDE_STORES, which is compiled
// for processors with AVX2, it takes one. A caller that writes many such
// pieces in a loop keeps two copies of the loop, one marked and one not, and
// runs the marked one only where wideStoresAvailable() says the processor
// runs it. The C library has already asked the processor what it has as the
// program started: asking again costs nothing but a look at its answer.
// Where the compiler is not GCC (the fuzzers' Clang, which reads that
// answer's C header as no C++), the copy for any processor is the one that
// runs.
//
// This unit knows nothing of what the bytes say.
#ifndef PLUMBLINE_WIDE_STORES_H_
#define PLUMBLINE_WIDE_STORES_H_

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PLUMBLINE_WIDE_STORES_BY_CPU 1
#include <sys/platform/x86.h>
#define PLUMBLINE_WIDE_STORES __attribute__((target("avx2")))
#else
#define PLUMBLINE_WIDE_STORES_BY_CPU 0
#define PLUMBLINE_WIDE_STORES
#endif

namespace plumbline {

// True where functions marked PLUMBLINE_WIDE_STORES may run.
inline bool wideStoresAvailable() {
#if PLUMBLINE_WIDE_STORES_BY_CPU
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return false;
#endif
}

// Copies the 32 bytes at `from` to `out`, through a 32-byte vector, which
// the compiler moves in the widest pieces the function it is inlined into
// is compiled for.
[[gnu::always_inline]] inline void copy32(char* out, const char* from) {
  typedef char piece __attribute__((vector_size(32)));
  piece bytes;
  std::memcpy(&bytes, from, sizeof(bytes));
  std::memcpy(out, &bytes, sizeof(bytes));
}

}  // namespace plumbline

#endif  // PLUMBLINE_WIDE_STORES_H_
