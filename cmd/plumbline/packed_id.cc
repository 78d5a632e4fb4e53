/*
 * Packs the identifiers that packId's four-to-eight-digit path leaves over, or gives kNotPacked.
 */
#include "packed_id.h"

#include "digits.h"

namespace plumbline::packedIdDetail {

[[gnu::noinline]] std::uint64_t packIdDigitByDigit(std::string_view id) {
  // The length comes first because the prefix check loads four bytes.
  if (id.size() < 4 || id.size() > kMaxPackedIdBytes) return kNotPacked;
  const std::uint64_t caseBits = prefixCaseBits(id.data());
  if (caseBits == kNotPacked) return kNotPacked;
  const auto digits = appendDigitNibbles(0, id.substr(4));
  if (!digits) return kNotPacked;
  // The first digit lands in bits 59 to 56 whatever the count: three digits shift by 4 * (18 - 7)
  // + 4 = 48.
  return caseBits << 60 | *digits << (4 * (kMaxPackedIdBytes - id.size()) + 4);
}

}  // namespace plumbline::packedIdDetail
