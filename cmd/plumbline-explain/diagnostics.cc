#include "diagnostics.h"

#include <cstring>

namespace plumbline::explain {

void diagnosticWriter::notCounted(std::size_t line, const explanation& why) {
  start(line);
  out_.append("not counted: ");
  out_.append(why.reasons);
  out_.append("\n");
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

namespace {

// Appends `text` to a line made in place.
char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Appends `n` in decimal to a line made in place.
char* putDecimal(char* at, std::size_t n) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

// A line that holds nothing but the appended texts, for writing in place.
class lineInPlace {
 public:
  explicit lineInPlace(char* at) : begin_(at), at_(at) {}
  void append(std::string_view text) { at_ = put(at_, text); }
  std::size_t size() const { return static_cast<std::size_t>(at_ - begin_); }

 private:
  char* begin_;
  char* at_;
};

}  // namespace

// A table whose rows all drift gives a line for each, so the line is made in
// the output's buffer in one go where it fits, as the command's report is.
void diagnosticWriter::drift(std::size_t line, std::string_view id, driftDirection dir) {
  const std::size_t most = path_.size() + id.size() + kMostDriftTail;
  if (most > bufferedOutput::kPipeBytes) {
    start(line);
    appendDriftLine(out_, id, dir);
    out_.append("\n");
    return;
  }
  wrote_ = true;
  char* const begin = out_.room(most);
  char* at = put(begin, path_);
  *at++ = ':';
  at = putDecimal(at, line);
  at = put(at, ": ");
  lineInPlace text(at);
  appendDriftLine(text, id, dir);
  at += text.size();
  *at++ = '\n';
  out_.commit(static_cast<std::size_t>(at - begin));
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
