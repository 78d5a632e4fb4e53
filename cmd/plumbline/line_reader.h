// Reading a document as a sequence of lines through a fixed buffer.
//
// A line ends at a line feed, which is not part of the line; one carriage
// return at the end of a line, the last line included, is removed too. The
// last line counts even without a line feed, unless it is empty. Nothing else
// about a line is decoded or altered.
//
// Lines are read through a buffer of kBufferSize bytes that never grows, and
// handed out as views into it without copying. A line may hold at most
// kMaxLineBytes bytes, counted before its carriage return is removed and
// without its line feed; a longer one stops the reading with the error
// "line N is too long (more than 1048575 bytes)", N counting lines from 1.
//
// A failed open gives "open PATH: REASON" and a failed read "read PATH:
// REASON", the path unquoted, REASON as describeErrno() gives it. Opens and
// reads interrupted by a signal are retried. The file is closed when the
// reader is destroyed; a failure to close is ignored.
//
// nextWithPrefix() reads the same lines as next() but hands out only those
// that start with a given prefix; the others are still read, counted and held
// to the limit, but in bulk, without looking at them one by one.
#ifndef PLUMBLINE_LINE_READER_H_
#define PLUMBLINE_LINE_READER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "byte_scan.h"

namespace plumbline {

// The C library's description of an error number with its first letter in
// lower case ("no such file or directory"), or "errno N" where it has none.
std::string describeErrno(int err);

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  static constexpr std::size_t kMaxLineBytes = kBufferSize - 1;

  // The memory that lines are read through, kBufferSize bytes, allocated when
  // first needed. It may be lent to one reader after another, and then to
  // whatever comes after them, so that documents read in turn and what is
  // made of them take one allocation and touch its pages once.
  class buffer {
   public:
    char* bytes();

   private:
    // A cache line more than the buffer, from plain new[]; the bytes start at
    // the first cache line in it. The C library's aligned allocation costs
    // more than that in a short run, where start-up is most of the time.
    std::unique_ptr<char[]> memory_;
    char* bytes_ = nullptr;
  };

  // Opens `path` read-only. If that fails, next() returns false at once and
  // error() holds the open error. The lines are read through a buffer of the
  // reader's own, or through `lent`, which must outlive the reader and serves
  // no other reader while this one lives.
  explicit LineReader(const std::string& path);
  LineReader(const std::string& path, buffer& lent);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Sets `line` to the next line and returns true; the view stays valid until
  // the next call. Returns false at the end of the input, or on an error,
  // which error() then holds. Inline where the line is in the buffer already.
  bool next(std::string_view& line);

  // Like next(), but passes over every line that does not start with
  // `prefix`, which must not be empty and must not hold a line feed. The
  // result, the errors and their line numbers are those of calling next() and
  // dropping the lines without the prefix.
  bool nextWithPrefix(std::string_view prefix, std::string_view& line);

  // Empty unless the reading stopped with an error.
  const std::string& error() const { return error_; }

 private:
  void open(buffer& memory);
  bool nextAfterReading(std::string_view& line);
  void takeLine(std::size_t stop, bool ended, std::string_view& line);
  bool fill();
  bool fail(std::string message);
  bool tooLong();
  void countLines();

  static constexpr std::size_t kAlign = 64;  // a cache line

  std::string path_;
  int fd_ = -1;
  buffer own_;
  char* buffer_ = nullptr;      // own_'s or a lent one's bytes, once open
  std::size_t begin_ = 0;       // start of the unread bytes in buffer_
  std::size_t end_ = 0;         // end of the bytes read into buffer_
  std::size_t counted_ = 0;     // buffer_ offset up to which lines are counted
  std::size_t lineNumber_ = 0;  // the lines that end before counted_
  bool eof_ = false;
  bool done_ = false;
  std::string error_;
};

// Sets `line` to the unread bytes up to `stop`, where a line feed ends the
// line (`ended`) or the input does, less one carriage return at its end, and
// moves past it. Lines handed out one by one are counted as they go, which
// costs less than counting their line feeds again when the buffer is
// refilled; lines passed over in bulk are counted then (countLines). Always
// inlined: in the loop over a table's lines, a call would cost every line.
[[gnu::always_inline]] inline void LineReader::takeLine(std::size_t stop, bool ended,
                                                        std::string_view& line) {
  std::size_t length = stop - begin_;
  if (length > 0 && buffer_[stop - 1] == '\r') --length;
  line = std::string_view(buffer_ + begin_, length);
  const std::size_t next = ended ? stop + 1 : stop;
  if (ended && counted_ == begin_) {
    ++lineNumber_;
    counted_ = next;
  }
  begin_ = next;
}

// A line whose line feed is in the buffer is handed out here; the rest of the
// work, reading more and the end of the input, is out of line.
inline bool LineReader::next(std::string_view& line) {
  if (!done_) {
    const char* const end = buffer_ + end_;
    const char* const lf = findFirstByte(buffer_ + begin_, end, '\n');
    if (lf != end) {
      takeLine(static_cast<std::size_t>(lf - buffer_), true, line);
      return true;
    }
  }
  return nextAfterReading(line);
}

}  // namespace plumbline

#endif  // PLUMBLINE_LINE_READER_H_
