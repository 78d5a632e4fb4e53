// Fenced code blocks, as a Markdown reader sees them, line by line.
//
// A fence is a line of at least three backticks or at least three tildes,
// after at most three spaces of indent; after backticks, the rest of the line
// holds no backtick. The block it opens ends at a line of the same character,
// at least as many, after at most three spaces, followed by nothing but
// spaces and tabs; a block that is never closed runs to the end of the
// document. The fences themselves are not inside the block.
#ifndef PLUMBLINE_EXPLAIN_FENCES_H_
#define PLUMBLINE_EXPLAIN_FENCES_H_

#include <cstddef>
#include <string_view>

namespace plumbline::explain {

class fenceTracker {
 public:
  // Takes the document's next line; returns whether it stands inside a
  // fenced code block.
  bool inside(std::string_view line) {
    // Most lines start with neither a space nor a fence character.
    if (line.empty() || (line[0] != ' ' && line[0] != '`' && line[0] != '~')) return fence_ != 0;
    return insideAfterCheck(line);
  }

 private:
  bool insideAfterCheck(std::string_view line);

  char fence_ = 0;          // the open block's fence character, 0 outside
  std::size_t length_ = 0;  // its fence's length
};

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_FENCES_H_
