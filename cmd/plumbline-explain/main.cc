// plumbline-explain [ROADMAP [REQUIREMENTS]]
//
// Says, line by line, which lines of the two documents look meant as a
// completed milestone heading, a requirement row or a phase naming a version
// but do not count, and the nearest form that does; where each drifting row
// stands; and which headings and rows count inside a code block. The
// diagnostics go to standard output, status 1 when there are any and 0 when
// there are none; a document that cannot be read gives one error line on
// standard error and status 2. The arguments and defaults are plumbline's.
#include <unistd.h>

#include <new>
#include <string>
#include <string_view>

#include "explain.h"
#include "output.h"

namespace {

constexpr const char* kDefaultRoadmap = ".brindle/ROADMAP.md";
constexpr const char* kDefaultRequirements = ".brindle/REQUIREMENTS.md";

}  // namespace

// Any failure to get memory, the read buffer's or the heap's, comes here as
// std::bad_alloc, the one exception of the run, and ends it with its line,
// written from constant text, and status 2; what was written before it
// stands, as after any other error met once writing began.
int main(int argc, char** argv) {
  const std::string_view roadmapPath = argc > 1 ? argv[1] : kDefaultRoadmap;
  const std::string_view requirementsPath = argc > 2 ? argv[2] : kDefaultRequirements;
  try {
    const plumbline::explain::explainResult result =
        plumbline::explain::explainDocuments(roadmapPath, requirementsPath, STDOUT_FILENO);
    if (!result.error.empty()) {
      plumbline::writeAll(STDERR_FILENO, "plumbline-explain: " + result.error + "\n");
      return 2;
    }
    return result.wrote ? 1 : 0;
  } catch (const std::bad_alloc&) {
    plumbline::writeAll(STDERR_FILENO, "plumbline-explain: out of memory\n");
    return 2;
  }
}
