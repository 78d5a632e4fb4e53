// The whole run as the simplest code makes it, from the two documents' texts
// to the bytes the command writes: the model that the command's run is held
// to, by the black-box tests and by the end-to-end fuzzer alike.
//
// It shares nothing with the command's rules: the lines split here without a
// buffer; the completed milestones the captures of RE2 (patterns.h) in a
// std::set; the rows RE2's captures, trimmed by trim.h; a row's versions the
// matches of phaseTokenRe, looked up in that set; the entries four strings
// each, put in order by std::stable_sort on their identifiers' bytes; the
// lines formatted by snprintf.
#ifndef PLUMBLINE_TESTS_REFERENCE_RUN_H_
#define PLUMBLINE_TESTS_REFERENCE_RUN_H_

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace reference {

// The longest line a document may hold, its carriage return counted.
inline constexpr std::size_t kMaxLineBytes = 1048575;

// A document's lines: each ends at a line feed, drops one carriage return at
// its end, and a last line without a line feed counts unless it is empty. A
// line longer than kMaxLineBytes ends them, with the over-long-line error.
struct documentLines {
  std::vector<std::string_view> lines;  // views into the text
  std::string error;                    // empty unless a line is too long
};
documentLines splitDocument(std::string_view text);

// The versions of the lines that milestoneCompleteRe matches.
std::set<std::string> completedOf(const documentLines& roadmap);

// The rows of the lines that reqRowRe matches, in their order.
std::vector<plumbline::reqRow> rowsOf(const documentLines& table);

// The drift lines of `rows`, each without a line feed, in the order of their
// identifiers' bytes and, for equal identifiers, of the rows.
std::vector<std::string> driftLines(const std::vector<plumbline::reqRow>& rows,
                                    const std::set<std::string>& completed);

// What a run gives: on success the drift lines and the consistent count (the
// rows minus the drift lines), otherwise the error alone.
struct runResult {
  std::vector<std::string> drift;
  std::size_t consistent = 0;
  std::string error;
};

// What the two readers make of the documents' texts: the lines of each, and
// the completed set and the rows of those lines (empty for a document whose
// lines end in the over-long-line error).
struct documents {
  documentLines roadmap, table;
  std::set<std::string> completed;
  std::vector<plumbline::reqRow> rows;
};
documents read(std::string_view roadmap, std::string_view table);

// The run on the two documents, read from the two paths, which must be
// printable ASCII (they stand in the error messages).
runResult run(const documents& docs, const std::string& roadmapPath, const std::string& tablePath);
runResult run(std::string_view roadmap, std::string_view table, const std::string& roadmapPath,
              const std::string& tablePath);

// The exit status and the bytes of standard output and standard error.
struct outcome {
  int status = 0;
  std::string out, err;
};
outcome outcomeOf(const runResult& result);

}  // namespace reference

#endif  // PLUMBLINE_TESTS_REFERENCE_RUN_H_
