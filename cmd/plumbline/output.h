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
  // and no call: one of up to 128 bytes in words of 16 bytes, the last of
  // which may overlap the one before, which read and write nothing outside
  // the text and its place.
  void append(std::string_view text) {
    const std::size_t n = text.size();
    if (n > size_ - used_) return appendAfterRoom(text);
    char* const to = bytes_ + used_;
    const char* const from = text.data();
    if (n >= 16 && n <= 128) {
      std::size_t at = 0;
      for (; at + 16 < n; at += 16) copy16(to + at, from + at);
      copy16(to + n - 16, from + n - 16);
    } else {
      std::memcpy(to, from, n);
    }
    used_ += n;
  }
  // `n` in decimal digits, as many as it needs and no leading zero.
  void appendDecimal(std::uint64_t n);

  void flush();

 private:
  static void copy16(char* to, const char* from) {
    char word[16];
    std::memcpy(word, from, 16);
    std::memcpy(to, word, 16);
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
