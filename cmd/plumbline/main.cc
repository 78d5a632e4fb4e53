// plumbline [ROADMAP [REQUIREMENTS]]
//
// Holds the requirements table against the roadmap. Exactly one outcome:
// the success line on standard output and status 0, the drift report on
// standard error and status 1, or one error line on standard error and
// status 2. A write to a closed pipe ends the process by SIGPIPE instead.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "drift.h"
#include "requirements.h"
#include "roadmap.h"

namespace {

constexpr const char* kDefaultRoadmap = ".brindle/ROADMAP.md";
constexpr const char* kDefaultRequirements = ".brindle/REQUIREMENTS.md";

// Whatever disposition and mask SIGPIPE was inherited with, a write to a
// closed pipe must kill the process.
void restoreSigpipe() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Writes all of `text`, retrying interrupted and partial writes. A closed
// pipe ends the process by SIGPIPE; any other failure is ignored.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) raise(SIGPIPE);
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool patternsCompiled() {
  return plumbline::milestoneCompleteRe.ok() && plumbline::reqRowRe.ok() &&
         plumbline::phaseTokenRe.ok();
}

}  // namespace

int main(int argc, char** argv) {
  restoreSigpipe();
  if (!patternsCompiled()) {
    writeAll(STDERR_FILENO, "plumbline: internal error: a pattern did not compile\n");
    return 2;
  }
  const std::string roadmapPath = argc > 1 ? argv[1] : kDefaultRoadmap;
  const std::string requirementsPath = argc > 2 ? argv[2] : kDefaultRequirements;

  const plumbline::verifyResult result = plumbline::verify(roadmapPath, requirementsPath);
  if (!result.error.empty()) {
    writeAll(STDERR_FILENO, "plumbline: " + result.error + "\n");
    return 2;
  }
  if (!result.driftLines.empty()) {
    std::string report =
        "requirements drift detected (" + std::to_string(result.driftLines.size()) + "):\n";
    for (const std::string& line : result.driftLines) report += line + "\n";
    writeAll(STDERR_FILENO, report);
    return 1;
  }
  writeAll(STDOUT_FILENO, "\xe2\x9c\x93 " + std::to_string(result.consistent) +
                              " requirements consistent with roadmap\n");
  return 0;
}
