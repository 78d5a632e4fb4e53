// What the fuzz harnesses share: a check that holds in every build type (the
// harnesses are built with NDEBUG, which turns assert() off). The UTF-8
// decoder they hold the command's decoding to is the tests' own
// (tests/reference/utf8.h).
#ifndef PLUMBLINE_FUZZ_CHECK_H_
#define PLUMBLINE_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

// Aborts with the failed condition, which libFuzzer reports as a crash and
// keeps the input of.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

#endif  // PLUMBLINE_FUZZ_CHECK_H_
