// The prefix of a requirement identifier, REQ- in any letter case, tested
// four bytes at once. The row scan checks identifiers with it and the packing
// of identifiers reads their case with it; neither depends on the other.
#ifndef PLUMBLINE_ID_PREFIX_H_
#define PLUMBLINE_ID_PREFIX_H_

#include <cstdint>

#include "byte_words.h"

namespace plumbline {

// Whether the four bytes at `at` are REQ- in some letter case. Setting the bit
// of lower case (0x20) turns only R, r, E, e, Q and q into r, e and q; the
// dash is compared as it stands, since with that bit set a carriage return
// (0x0D) would pass for it.
inline bool isReqPrefix(const char* at) {
  return (loadLowFirst<std::uint32_t>(at) | bytesLowFirst<std::uint32_t>("   ")) ==
         bytesLowFirst<std::uint32_t>("req-");
}

}  // namespace plumbline

#endif  // PLUMBLINE_ID_PREFIX_H_
