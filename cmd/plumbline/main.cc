// plumbline [ROADMAP [REQUIREMENTS]]
//
// Holds the requirements table against the roadmap. Exactly one outcome:
// the success line on standard output and status 0, the drift report on
// standard error and status 1, or one error line on standard error and
// status 2. A write to a closed pipe ends the process by SIGPIPE instead.
#include <unistd.h>

#include <cstddef>
#include <new>
#include <string_view>

#include "drift.h"
#include "output.h"
#include "read_buffer.h"
#include "report.h"

namespace {

constexpr const char* kDefaultRoadmap = ".brindle/ROADMAP.md";
constexpr const char* kDefaultRequirements = ".brindle/REQUIREMENTS.md";

// Writes to `fd` what `fill` appends, through `memory`, which the documents
// were read through and which nothing reads any more: its pages are those
// that reading touched, a short text goes out in one write, and a long
// report of n bytes into a file in about n / 1 MiB (bufferedOutput). Takes
// nothing from the heap.
template <class Fill>
void writeThrough(int fd, plumbline::readBufferSpan memory, Fill fill) {
  plumbline::bufferedOutput out(fd, memory);
  fill(out);
  out.flush();
}

// Everything up to the first byte written: every allocation of the run is
// made here, before any output, so that running out of memory can still
// end it with the one error line and nothing else. Then the error line
// (status 2), the report, its header with the number of lines and then each
// line (status 1), or the success line (status 0).
int run(std::string_view roadmapPath, std::string_view requirementsPath) {
  const plumbline::readBuffer memory(plumbline::readBuffer::release::atExit);
  const plumbline::verifyResult result =
      plumbline::verify(roadmapPath, requirementsPath, memory.bytes());
  if (!result.error.empty()) {
    writeThrough(STDERR_FILENO, memory.bytes(), [&](plumbline::bufferedOutput& out) {
      out.append("plumbline: ");
      out.append(result.error);
      out.append("\n");
    });
    return 2;
  }
  if (!result.drift.empty()) {
    writeThrough(STDERR_FILENO, memory.bytes(), [&](plumbline::bufferedOutput& out) {
      out.append("requirements drift detected (");
      out.appendDecimal(result.drift.size());
      out.append("):\n");
      plumbline::writeDriftLines(result.drift, out);
    });
    return 1;
  }
  writeThrough(STDOUT_FILENO, memory.bytes(), [&](plumbline::bufferedOutput& out) {
    out.append("\xe2\x9c\x93 ");
    out.appendDecimal(result.consistent);
    out.append(" requirements consistent with roadmap\n");
  });
  return 0;
}

}  // namespace

// The paths stay where the system put them, and the read buffer is pages of
// its own, not the heap's, which the process's exit gives back. Any failure
// to get memory, the read buffer's or the heap's, comes here as
// std::bad_alloc, the one exception of the run, and its line is written from
// constant text, taking no memory.
int main(int argc, char** argv) {
  const std::string_view roadmapPath = argc > 1 ? argv[1] : kDefaultRoadmap;
  const std::string_view requirementsPath = argc > 2 ? argv[2] : kDefaultRequirements;
  try {
    return run(roadmapPath, requirementsPath);
  } catch (const std::bad_alloc&) {
    plumbline::writeAll(STDERR_FILENO, "plumbline: out of memory\n");
    return 2;
  }
}
