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

// The header with the number of lines, then each line and a line feed,
// through `memory`, which the documents were read through and which nothing
// reads any more: its pages are those that reading touched, and into a file
// a report of n bytes takes about n / 1 MiB writes (bufferedOutput). The
// header is put together in the buffer itself, like the lines, and takes
// nothing from the heap.
void writeReport(const plumbline::driftReport& drift, plumbline::readBufferSpan memory) {
  plumbline::bufferedOutput out(STDERR_FILENO, memory);
  out.append("requirements drift detected (");
  out.appendDecimal(drift.size());
  out.append("):\n");
  plumbline::writeDriftLines(drift, out);
  out.flush();
}

// The success line, put together in `memory` and written in one write.
void writeSuccess(std::size_t consistent, plumbline::readBufferSpan memory) {
  plumbline::bufferedOutput out(STDOUT_FILENO, memory);
  out.append("\xe2\x9c\x93 ");
  out.appendDecimal(consistent);
  out.append(" requirements consistent with roadmap\n");
  out.flush();
}

// The error line, put together in `memory` and written in one write.
void writeError(std::string_view error, plumbline::readBufferSpan memory) {
  plumbline::bufferedOutput out(STDERR_FILENO, memory);
  out.append("plumbline: ");
  out.append(error);
  out.append("\n");
  out.flush();
}

// Everything up to the first byte written: every allocation of the run is
// made here, before any output, so that running out of memory can still
// end it with the one error line and nothing else.
int run(std::string_view roadmapPath, std::string_view requirementsPath) {
  const plumbline::readBuffer memory(plumbline::readBuffer::release::atExit);
  const plumbline::verifyResult result =
      plumbline::verify(roadmapPath, requirementsPath, memory.bytes());
  if (!result.error.empty()) {
    writeError(result.error, memory.bytes());
    return 2;
  }
  if (!result.drift.empty()) {
    writeReport(result.drift, memory.bytes());
    return 1;
  }
  writeSuccess(result.consistent, memory.bytes());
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
