#include "output.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace plumbline {
namespace {

// With the default disposition and SIGPIPE unblocked, the kernel's signal
// ends the process during a write to a closed pipe. A write that fails with
// EPIPE instead found SIGPIPE ignored or blocked: the default is restored and
// SIGPIPE unblocked, which delivers one left pending by the write, and then
// raised. Doing this only then, rather than at the start, spares every other
// run two system calls.
void endBySigpipe() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGPIPE);
}

}  // namespace

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) endBySigpipe();
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void bufferedOutput::appendAfterRoom(std::string_view text) {
  makeRoom(text.size());
  if (text.size() > size_ - used_) {
    failed_ = failed_ || !writeAll(fd_, text);
    return;
  }
  std::memcpy(bytes_ + used_, text.data(), text.size());
  used_ += text.size();
}

// std::to_chars writes the digits where they are wanted, with no locale and
// nothing taken from the heap, as a std::string of them would be.
void bufferedOutput::appendDecimal(std::uint64_t n) {
  char digits[20];  // 2^64 - 1 has 20
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// The first time the part in use is full, the rest of the buffer is taken
// where the descriptor is no pipe or socket; after that, the buffer is
// written out. The answer is asked for only then, so that a short text costs
// no call.
void bufferedOutput::makeRoom(std::size_t n) {
  if (size_ < capacity_) {
    struct stat st;
    const bool streams = fstat(fd_, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    if (!streams) size_ = capacity_;
    capacity_ = size_;
    if (n <= size_ - used_) return;
  }
  flush();
}

void bufferedOutput::flush() {
  if (!failed_ && used_ > 0) failed_ = !writeAll(fd_, std::string_view(bytes_, used_));
  used_ = 0;
}

}  // namespace plumbline
