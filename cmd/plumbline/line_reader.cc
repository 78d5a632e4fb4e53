#include "line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plumbline {

namespace {

// Whether the bytes at `data` begin with `prefix`, which is a byte or two long
// here: a loop, where std::string_view's comparison calls memcmp.
bool holdsAt(const char* data, std::string_view prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (data[i] != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string describeErrno(int err) {
  const char* text = strerrordesc_np(err);
  if (text == nullptr || *text == '\0') return "errno " + std::to_string(err);
  std::string reason(text);
  if (reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

lineReader::lineReader(std::string_view path) : path_(path) { open(own_.emplace().bytes()); }

lineReader::lineReader(std::string_view path, readBufferSpan lent) : path_(path) { open(lent); }

// The path is opened by a copy in the buffer, which holds nothing yet, with
// the zero that the system's call wants after it. A path too long for the
// buffer is far too long for the system too, and fails as it would there.
void lineReader::open(readBufferSpan memory) {
  if (path_.size() >= memory.size()) {
    fail("open " + std::string(path_) + ": " + describeErrno(ENAMETOOLONG));
    return;
  }
  char* const name = memory.data();
  std::memcpy(name, path_.data(), path_.size());
  name[path_.size()] = '\0';
  do {
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    const int err = errno;  // before anything else can change it
    fail("open " + std::string(path_) + ": " + describeErrno(err));
    return;
  }
  buffer_ = memory.data();
}

lineReader::~lineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool lineReader::fail(std::string message) {
  error_ = std::move(message);
  done_ = true;
  return false;
}

// Reads more after the bytes read so far. Only when the buffer has no room
// left are the unread bytes moved towards its front, so that every byte is
// moved at most once however short the reads: the input stays linear when it
// arrives a byte at a time. The kernel copies a read faster to a cache-line
// boundary than to an odd address, so the unread bytes go where the next read
// starts on one, unless the line needs the room; then they go to the very
// front, and a short read first reaches the next boundary. Returns false on a
// read error; sets eof_ at the end of the input.
bool lineReader::fill() {
  if (end_ == kBufferSize) {
    countLines();
    const std::size_t unread = end_ - begin_;
    std::size_t to = (kAlign - unread % kAlign) % kAlign;
    if (to + unread >= kBufferSize) to = 0;
    std::memmove(buffer_ + to, buffer_ + begin_, unread);
    begin_ = to;
    counted_ = to;
    end_ = to + unread;
  }
  std::size_t want = kBufferSize - end_;
  if (end_ % kAlign != 0) want = std::min(want, kAlign - end_ % kAlign);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_ + end_, want);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    return fail("read " + std::string(path_) + ": " + describeErrno(err));
  }
  if (n == 0) eof_ = true;
  end_ += static_cast<std::size_t>(n);
  return true;
}

bool lineReader::nextAfterReading(std::string_view& line) {
  if (done_) return false;
  std::size_t scanned = 0;  // the first `scanned` unread bytes hold no line feed
  for (;;) {
    const char* data = buffer_;
    const void* lf = std::memchr(data + begin_ + scanned, '\n', end_ - begin_ - scanned);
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
    takeLine(stop, lf != nullptr, line);
    return true;
  }
}

void lineReader::countLines() {
  lineNumber_ += countByte(buffer_ + counted_, buffer_ + begin_, '\n');
  counted_ = begin_;
}

// Searches the buffer for the prefix's first byte at the start of a line. A
// line whose bytes there do not hold the prefix is passed over where it
// stands; any other is read with next() and handed out if it has the prefix.
// Once no line in the buffer can have it, the buffer is given up but for the
// part of a line at its end, and more is read.
bool lineReader::nextWithPrefix(std::string_view prefix, std::string_view& line) {
  const char first = prefix.front();
  std::size_t from = begin_;    // no line that starts before this offset has the prefix
  std::size_t lfFree = begin_;  // no line feed stands between begin_ and this offset
  while (!done_) {
    const char* data = buffer_;
    // A line that starts with the byte is the common case in a table.
    const void* hit = from == begin_ && from < end_ && data[from] == first
                          ? data + from
                          : std::memchr(data + from, first, end_ - from);
    if (hit != nullptr) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      from = at + 1;
      if (at != begin_ && data[at - 1] != '\n') continue;
      if (end_ - at >= prefix.size() && !holdsAt(data + at, prefix)) continue;
      begin_ = at;
      if (!next(line)) return false;
      if (line.size() >= prefix.size() && holdsAt(line.data(), prefix)) return true;
      from = lfFree = begin_;
      continue;
    }
    if (const void* lf = memrchr(data + lfFree, '\n', end_ - lfFree)) {
      begin_ = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
    }
    // What is left is part of one line, which does not have the prefix.
    if (end_ - begin_ > kMaxLineBytes) return tooLong();
    if (eof_) {
      done_ = true;
      return false;
    }
    const std::size_t searched = end_ - begin_;
    if (!fill()) return false;
    from = lfFree = begin_ + searched;
  }
  return false;
}

bool lineReader::tooLong() {
  countLines();
  return fail("line " + std::to_string(lineNumber_ + 1) + " is too long (more than " +
              std::to_string(kMaxLineBytes) + " bytes)");
}

}  // namespace plumbline
