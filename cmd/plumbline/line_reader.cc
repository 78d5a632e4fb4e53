#include "line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plumbline {

std::string describeErrno(int err) {
  const char* text = strerrordesc_np(err);
  if (text == nullptr || *text == '\0') return "errno " + std::to_string(err);
  std::string reason(text);
  if (reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

LineReader::LineReader(const std::string& path) : path_(path) {
  do {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    fail("open " + path_ + ": " + describeErrno(errno));
    return;
  }
  // Left uninitialised: only the bytes read into it are ever looked at, and a
  // small document then touches a page or two of it instead of all 256.
  buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
}

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineReader::fail(std::string message) {
  error_ = std::move(message);
  done_ = true;
  return false;
}

// Moves the unread bytes to the front of the buffer and reads more after them.
// Returns false on a read error; sets eof_ at the end of the input.
bool LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.get() + end_, kBufferSize - end_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail("read " + path_ + ": " + describeErrno(errno));
  if (n == 0) eof_ = true;
  end_ += static_cast<std::size_t>(n);
  return true;
}

bool LineReader::next(std::string_view& line) {
  if (done_) return false;
  std::size_t scanned = begin_;  // the bytes before this offset hold no line feed
  for (;;) {
    const char* data = buffer_.get();
    const void* lf = std::memchr(data + scanned, '\n', end_ - scanned);
    if (lf == nullptr && !eof_) {
      // The line goes on past what has been read. A full buffer without a line
      // feed holds more than a line may; otherwise read on.
      if (end_ - begin_ >= kBufferSize) return tooLong();
      scanned = end_ - begin_;
      if (!fill()) return false;
      continue;
    }
    const std::size_t stop =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : end_;
    if (stop - begin_ > kMaxLineBytes) return tooLong();
    if (lf == nullptr && stop == begin_) {
      done_ = true;  // an empty last line does not count
      return false;
    }
    std::size_t length = stop - begin_;
    if (length > 0 && data[stop - 1] == '\r') --length;
    line = std::string_view(data + begin_, length);
    begin_ = lf != nullptr ? stop + 1 : stop;
    ++lineNumber_;
    return true;
  }
}

bool LineReader::tooLong() {
  return fail("line " + std::to_string(lineNumber_ + 1) + " is too long (more than " +
              std::to_string(kMaxLineBytes) + " bytes)");
}

}  // namespace plumbline
