// Text that looks like a version without being a milestone version: V0.3,
// 0.3, v1.0, v0.3.1. Milestone versions themselves are v0. and digits, found
// by the drift rules' own scan (nextMilestoneVersion); this only reads what a
// writer may have meant as one, to say why it does not count.
#ifndef PLUMBLINE_EXPLAIN_LOOSE_VERSION_H_
#define PLUMBLINE_EXPLAIN_LOOSE_VERSION_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plumbline::explain {

// A v or V (or none), then two or more runs of ASCII digits joined by full
// stops, as it stands at some offset of a text.
struct looseVersion {
  std::size_t begin = 0;
  std::size_t end = 0;     // 0 when there is none
  char v = 0;              // 'v', 'V' or 0 for none
  std::string_view major;  // the first run of digits
  std::size_t parts = 0;   // the runs of digits

  bool found() const { return end != 0; }
  // v0.N: a milestone version, once its v is a small one.
  bool milestoneShape() const { return major == "0" && parts == 2; }
  // The text as a milestone version would be written: a small v in front.
  std::string withSmallV(std::string_view text) const;
};

// The loose version that starts at `at`, or none: a v or V and then digits,
// or digits with no v, not directly after an ASCII letter, digit or full
// stop, and not directly followed by one (nor by a full stop and a digit).
looseVersion looseVersionAt(std::string_view text, std::size_t at);

// The loose versions of `text`, from the left, that a phase may have meant as
// milestones: any with a v or V, and those without one whose major number is
// 0 (0.3: a bare 1.5 is more likely a quantity).
std::vector<looseVersion> looseVersionsIn(std::string_view text);

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_LOOSE_VERSION_H_
