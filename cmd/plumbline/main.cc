// plumbline [ROADMAP [REQUIREMENTS]]
//
// Holds the requirements table against the roadmap. Exactly one outcome:
// the success line on standard output and status 0, the drift report on
// standard error and status 1, or one error line on standard error and
// status 2. A write to a closed pipe ends the process by SIGPIPE instead.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "drift.h"
#include "line_reader.h"
#include "records.h"
#include "requirements.h"
#include "roadmap.h"

namespace {

constexpr const char* kDefaultRoadmap = ".brindle/ROADMAP.md";
constexpr const char* kDefaultRequirements = ".brindle/REQUIREMENTS.md";

// Whatever disposition and mask SIGPIPE was inherited with, a write to a
// closed pipe must end the process by SIGPIPE. With the default disposition
// and SIGPIPE unblocked, the kernel's signal does that during the write. A
// write that fails with EPIPE instead found SIGPIPE ignored or blocked: the
// default is restored and SIGPIPE unblocked, which delivers one left pending
// by the write, and then raised. Doing this only then, rather than at the
// start, spares every other run two system calls.
void endBySigpipe() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGPIPE);
}

// Writes all of `text`, retrying interrupted and partial writes. A closed
// pipe ends the process by SIGPIPE; any other failure is ignored, and then
// false is returned.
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

// Text on its way to a file descriptor through one fixed buffer, written out
// by writeAll whenever it is full. After a failed write the rest is dropped,
// so what arrives is always a prefix of the whole. The buffer is lent, and
// must outlive this.
class bufferedOutput {
 public:
  static constexpr std::size_t kBytes = 64 * 1024;
  bufferedOutput(int fd, char* bytes) : fd_(fd), bytes_(bytes) {}
  bufferedOutput(const bufferedOutput&) = delete;
  bufferedOutput& operator=(const bufferedOutput&) = delete;

  void append(std::string_view text) {
    if (text.size() > kBytes - used_) {
      flush();
      if (text.size() >= kBytes) {
        failed_ = failed_ || !writeAll(fd_, text);
        return;
      }
    }
    std::memcpy(bytes_ + used_, text.data(), text.size());
    used_ += text.size();
  }

  // Room for at least `n` bytes, at most the buffer's size, and up to end(),
  // to be taken by commit().
  char* room(std::size_t n) {
    if (n > kBytes - used_) flush();
    return bytes_ + used_;
  }
  void commit(std::size_t n) { used_ += n; }
  const char* end() const { return bytes_ + kBytes; }

  void flush() {
    if (!failed_ && used_ > 0) failed_ = !writeAll(fd_, std::string_view(bytes_, used_));
    used_ = 0;
  }

 private:
  int fd_;
  bool failed_ = false;
  std::size_t used_ = 0;
  char* bytes_;
};

// The header with the number of lines, then each line and a line feed,
// through `memory`, which the documents were read through: its first pages
// are those that reading touched, so that a short report touches no page.
void writeReport(const plumbline::driftReport& drift, plumbline::LineReader::buffer& memory) {
  static_assert(bufferedOutput::kBytes <= plumbline::LineReader::kBufferSize);
  bufferedOutput out(STDERR_FILENO, memory.bytes());
  out.append("requirements drift detected (" + std::to_string(drift.size()) + "):\n");
  for (std::size_t i = 0; i < drift.size();) {
    if (drift.packed(i)) {
      char* at = out.room(plumbline::driftReport::kMaxPackedLineBytes);
      out.commit(static_cast<std::size_t>(drift.writePackedLines(i, at, out.end()) - at));
      continue;
    }
    // An identifier of another shape, rare and perhaps long: one string.
    out.append(plumbline::driftLine(drift, i));
    out.append("\n");
    ++i;
  }
  out.flush();
}

bool patternsCompiled() {
  return plumbline::milestoneCompleteRe.ok() && plumbline::reqRowRe.ok() &&
         plumbline::phaseTokenRe.ok();
}

}  // namespace

int main(int argc, char** argv) {
  plumbline::keepSmallArraysOnTheHeap();
  if (!patternsCompiled()) {
    writeAll(STDERR_FILENO, "plumbline: internal error: a pattern did not compile\n");
    return 2;
  }
  const std::string roadmapPath = argc > 1 ? argv[1] : kDefaultRoadmap;
  const std::string requirementsPath = argc > 2 ? argv[2] : kDefaultRequirements;

  plumbline::LineReader::buffer memory;
  const plumbline::verifyResult result = plumbline::verify(roadmapPath, requirementsPath, memory);
  if (!result.error.empty()) {
    writeAll(STDERR_FILENO, "plumbline: " + result.error + "\n");
    return 2;
  }
  if (!result.drift.empty()) {
    writeReport(result.drift, memory);
    return 1;
  }
  writeAll(STDOUT_FILENO, "\xe2\x9c\x93 " + std::to_string(result.consistent) +
                              " requirements consistent with roadmap\n");
  return 0;
}
