// The diagnostics, one line each, as compilers write them: the document's
// path as given, a colon, the line's number counted from 1, a colon and a
// space, then what is wrong:
//
//   PATH:LINE: not counted: REASON
//   PATH:LINE: nearest form that counts: LINE
//   PATH:LINE: ID: status=Pending, expected=Complete (direction=forward)
//   PATH:LINE: counted inside a code block: LINE
//   PATH: no REQ rows found
//
// The drift line is the command's own (appendDriftLine), without its indent.
#ifndef PLUMBLINE_EXPLAIN_DIAGNOSTICS_H_
#define PLUMBLINE_EXPLAIN_DIAGNOSTICS_H_

#include <cstddef>
#include <string_view>

#include "explanation.h"
#include "output.h"
#include "report.h"

namespace plumbline::explain {

class diagnosticWriter {
 public:
  explicit diagnosticWriter(bufferedOutput& out) : out_(out) {}

  // The document the following lines are of; its bytes must outlive the
  // lines written of it.
  void document(std::string_view path) { path_ = path; }

  void notCounted(std::size_t line, const explanation& why);
  void drift(std::size_t line, std::string_view id, driftDirection dir);
  void countedInCodeBlock(std::size_t line, std::string_view text);
  void noRows();

  // Whether anything was written.
  bool wrote() const { return wrote_; }

 private:
  void start(std::size_t line);

  bufferedOutput& out_;
  std::string_view path_;
  bool wrote_ = false;
};

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_DIAGNOSTICS_H_
