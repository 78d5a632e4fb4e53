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
// Two digits at a time, from the last: a line number of a large table has
// seven or so.
char* putDecimal(char* at, std::size_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::size_t count = 1;
  for (std::size_t rest = n; rest >= 10; rest /= 10) ++count;
  char* end = at + count;
  char* digit = end;
  while (n >= 100) {
    const std::size_t pair = 2 * (n % 100);
    n /= 100;
    *--digit = kPairs[pair + 1];
    *--digit = kPairs[pair];
  }
  if (n >= 10) {
    *--digit = kPairs[2 * n + 1];
    *--digit = kPairs[2 * n];
  } else {
    *--digit = static_cast<char>('0' + n);
  }
  return end;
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
  bufferedOutput::appender out(out_);
  char* at = put(out.room(most), path_);
  *at++ = ':';
  at = putDecimal(at, line);
  at = put(at, ": ");
  lineInPlace text(at);
  appendDriftLine(text, id, dir);
  at += text.size();
  *at++ = '\n';
  out.moveTo(at);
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
