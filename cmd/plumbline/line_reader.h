// Reading a document as a sequence of lines through a fixed buffer.
//
// A line ends at a line feed, which is not part of the line; one carriage
// return at the end of a line, the last line included, is removed too. The
// last line counts even without a line feed, unless it is empty. Nothing else
// about a line is decoded or altered.
//
// Lines are read through a read buffer (read_buffer.h) of kBufferSize bytes
// that never grows, and handed out as views into it without copying. A line may hold at most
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
#include <optional>
#include <string>
#include <string_view>

#include "byte_scan.h"
#include "read_buffer.h"

namespace plumbline {

// The C library's description of an error number with its first letter in
// lower case ("no such file or directory"), or "errno N" where it has none.
std::string describeErrno(int err);

class lineReader {
 public:
  static constexpr std::size_t kBufferSize = kReadBufferBytes;
  static constexpr std::size_t kMaxLineBytes = kBufferSize - 1;

  // Opens `path` read-only. If that fails, next() returns false at once and
  // error() holds the open error. The path's bytes must outlive the reader
  // and lie outside the buffer: the file is opened by a copy of them in the
  // buffer, so they need no terminating zero.
  // The lines are read through a read buffer of the reader's own, or through
  // `lent`, which serves no one else while this reader lives.
  explicit lineReader(std::string_view path);
  lineReader(std::string_view path, readBufferSpan lent);
  ~lineReader();
  lineReader(const lineReader&) = delete;
  lineReader& operator=(const lineReader&) = delete;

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
  void open(readBufferSpan memory);
  bool nextAfterReading(std::string_view& line);
  void takeLine(std::size_t stop, bool ended, std::string_view& line);
  bool fill();
  bool fail(std::string message);
  bool tooLong();
  void countLines();

  static constexpr std::size_t kAlign = 64;  // a cache line

  char* buffer_ = nullptr;      // own_'s or the lent bytes, once open
  std::size_t begin_ = 0;       // start of the unread bytes in buffer_
  std::size_t end_ = 0;         // end of the bytes read into buffer_
  std::size_t counted_ = 0;     // buffer_ offset up to which lines are counted
  std::size_t lineNumber_ = 0;  // the lines that end before counted_
  bool eof_ = false;
  bool done_ = false;
  int fd_ = -1;
  std::string_view path_;
  std::string error_;
  std::optional<readBuffer> own_;
};

// Sets `line` to the unread bytes up to `stop`, where a line feed ends the
// line (`ended`) or the input does, less one carriage return at its end, and
// moves past it. Lines handed out one by one are counted as they go, which
// costs less than counting their line feeds again when the buffer is
// refilled; lines passed over in bulk are counted then (countLines). Always
// inlined: in the loop over a table's lines, a call would cost every line.
[[gnu::always_inline]] inline void lineReader::takeLine(std::size_t stop, bool ended,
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
inline bool lineReader::next(std::string_view& line) {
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
