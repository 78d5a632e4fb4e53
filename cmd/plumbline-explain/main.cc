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

#include <string>
#include <string_view>

#include "explain.h"
#include "output.h"

namespace {

constexpr const char* kDefaultRoadmap = ".brindle/ROADMAP.md";
constexpr const char* kDefaultRequirements = ".brindle/REQUIREMENTS.md";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view roadmapPath = argc > 1 ? argv[1] : kDefaultRoadmap;
  const std::string_view requirementsPath = argc > 2 ? argv[2] : kDefaultRequirements;
  const plumbline::explain::explainResult result =
      plumbline::explain::explainDocuments(roadmapPath, requirementsPath, STDOUT_FILENO);
  if (!result.error.empty()) {
    plumbline::writeAll(STDERR_FILENO, "plumbline-explain: " + result.error + "\n");
    return 2;
  }
  return result.wrote ? 1 : 0;
}
