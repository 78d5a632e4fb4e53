/*
 * Turns findings into lines of the buffered output. Those about a document line begin with
 * start(), which writes the path and number and sets wrote_; noRows() has no line to name and does
 * both itself. document() must have set the path beforehand.
 */
#include "diagnostics.h"

namespace plumbline::explain {

void diagnosticWriter::notCounted(std::size_t line, const explanation& why) {
  start(line);
  out_.append("not counted: ");
  out_.append(why.reasons);
  out_.append("\n");
  // The second line repeats the same prefix, so each can be read alone.
  if (why.nearest) {
    start(line);
    out_.append("nearest form that counts: ");
    out_.append(*why.nearest);
    out_.append("\n");
  }
}

void diagnosticWriter::start(std::size_t line) {
  wrote_ = true;
  out_.append(path_);
  out_.append(":");
  out_.appendDecimal(line);
  out_.append(": ");
}

void diagnosticWriter::drift(std::size_t line, std::string_view id, driftDirection dir) {
  start(line);
  appendDriftLine(out_, id, dir);
  out_.append("\n");
}

void diagnosticWriter::countedInCodeBlock(std::size_t line, std::string_view text) {
  start(line);
  out_.append("counted inside a code block: ");
  out_.append(text);
  out_.append("\n");
}

void diagnosticWriter::noRows() {
  wrote_ = true;
  out_.append(path_);
  out_.append(": no REQ rows found\n");
}

}  // namespace plumbline::explain
