// Writing to standard output and standard error.
//
// A write that fails is ignored, except on a closed pipe or socket: then the
// process ends at once, killed by SIGPIPE, whatever disposition and mask of
// SIGPIPE it inherited, and nothing further is written. Interrupted and
// partial writes are retried until all is written. This unit knows nothing of
// what the text says.
#ifndef PLUMBLINE_OUTPUT_H_
#define PLUMBLINE_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace plumbline {

// Writes all of `text` to `fd`. Returns false after a failure, which leaves
// the rest unwritten.
bool writeAll(int fd, std::string_view text);

// Text on its way to a file descriptor through one fixed buffer, lent by the
// caller, written out by writeAll whenever it is full and by flush(). A text
// that fits in kPipeBytes goes out in one write at the flush. Once more
// comes, the buffer is used whole where the descriptor is no pipe or socket,
// so that a long text goes out in one write for each buffer's worth and one
// for the rest; into a pipe or socket, kPipeBytes at a time, what a pipe holds: a larger
// piece would only keep the reader waiting while the writer fills it. After
// a failed write the rest is dropped, so what arrives is always a prefix of
// the whole. The buffer must outlive this.
class bufferedOutput {
 public:
  static constexpr std::size_t kPipeBytes = 64 * 1024;

  bufferedOutput(int fd, std::span<char> bytes)
      : fd_(fd),
        bytes_(bytes.data()),
        size_(bytes.size() < kPipeBytes ? bytes.size() : kPipeBytes),
        capacity_(bytes.size()) {}
  bufferedOutput(const bufferedOutput&) = delete;
  bufferedOutput& operator=(const bufferedOutput&) = delete;

  // In the header, so that the many short texts of a report each cost a copy
  // and no call (copyShort).
  void append(std::string_view text) {
    if (text.size() > size_ - used_) return appendAfterRoom(text);
    copyShort(bytes_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  // `n` in decimal digits, as many as it needs and no leading zero.
  void appendDecimal(std::uint64_t n);

  // Appends to `out` for as long as it lives, as `out` does, the place of
  // the next byte kept in itself: a local whose address nobody takes, which
  // the compiler keeps in a register, where each byte stored through
  // bufferedOutput might change its members, which then go to memory and back
  // for every text.
  class appender {
   public:
    explicit appender(bufferedOutput& out)
        : out_(out), at_(out.bytes_ + out.used_), end_(out.bytes_ + out.size_) {}
    ~appender() { out_.used_ = static_cast<std::size_t>(at_ - out_.bytes_); }
    appender(const appender&) = delete;
    appender& operator=(const appender&) = delete;

    void append(std::string_view text) {
      const std::size_t n = text.size();
      if (n > static_cast<std::size_t>(end_ - at_)) {
        out_.used_ = static_cast<std::size_t>(at_ - out_.bytes_);
        out_.appendAfterRoom(text);
        at_ = out_.bytes_ + out_.used_;
        end_ = out_.bytes_ + out_.size_;
        return;
      }
      copyShort(at_, text.data(), n);
      at_ += n;
    }

    // Room for `n` bytes from the place it returns, at most kPipeBytes,
    // where the caller writes directly and then moves the place past what it
    // wrote (moveTo); bytes written past that have no meaning.
    char* room(std::size_t n) {
      if (n > static_cast<std::size_t>(end_ - at_)) {
        out_.used_ = static_cast<std::size_t>(at_ - out_.bytes_);
        out_.makeRoom(n);
        at_ = out_.bytes_ + out_.used_;
        end_ = out_.bytes_ + out_.size_;
      }
      return at_;
    }
    void moveTo(char* at) { at_ = at; }

   private:
    bufferedOutput& out_;
    char* at_;
    char* end_;
  };

  void flush();

 private:
  static void copy16(char* to, const char* from) {
    char word[16];
    std::memcpy(word, from, 16);
    std::memcpy(to, word, 16);
  }
  // A text of 8 to 15 bytes in two words of eight, one of 16 to 128 in words
  // of sixteen, the last of either overlapping the one before: nothing is
  // read or written outside the text and its place.
  static void copyShort(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n < 16) {
      std::uint64_t first, last;
      std::memcpy(&first, from, 8);
      std::memcpy(&last, from + n - 8, 8);
      std::memcpy(to, &first, 8);
      std::memcpy(to + n - 8, &last, 8);
    } else if (n >= 16 && n <= 128) {
      std::size_t at = 0;
      for (; at + 16 < n; at += 16) copy16(to + at, from + at);
      copy16(to + n - 16, from + n - 16);
    } else {
      std::memcpy(to, from, n);
    }
  }
  void appendAfterRoom(std::string_view text);
  void makeRoom(std::size_t n);

  int fd_;
  bool failed_ = false;
  std::size_t used_ = 0;
  char* bytes_;
  std::size_t size_;      // the part of the buffer in use
  std::size_t capacity_;  // all of it, until the use is settled
};

}  // namespace plumbline

#endif  // PLUMBLINE_OUTPUT_H_
