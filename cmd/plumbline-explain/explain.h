// The explaining run: the roadmap's lines, then the table's, each that needs
// a word getting its diagnostics (diagnostics.h), as they are read.
//
// Both documents are first read through to their ends, the roadmap for its
// completed milestones and the table to see that it can be read, so that a
// document that cannot be read gives its error and nothing else; then each is
// read again and explained line by line. Memory stays flat: a line is
// explained and forgotten before the next is read.
#ifndef PLUMBLINE_EXPLAIN_EXPLAIN_H_
#define PLUMBLINE_EXPLAIN_EXPLAIN_H_

#include <string>
#include <string_view>

namespace plumbline::explain {

struct explainResult {
  std::string error;   // in its document's context; empty on success
  bool wrote = false;  // some diagnostic was written
};

// Writes the diagnostics of the two documents to `fd`. On an error, which
// the first reading finds, nothing is written; should a document change
// between the readings, the second's error is returned after what was
// written.
explainResult explainDocuments(std::string_view roadmapPath, std::string_view tablePath, int fd);

}  // namespace plumbline::explain

#endif  // PLUMBLINE_EXPLAIN_EXPLAIN_H_
