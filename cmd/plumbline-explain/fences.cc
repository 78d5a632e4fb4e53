#include "fences.h"

namespace plumbline::explain {

namespace {

struct fenceRun {
  char c = 0;
  std::size_t length = 0;
  std::size_t end = 0;  // where the run ends in the line
};

// The run of backticks or tildes that starts a line after at most three
// spaces, or none.
fenceRun runAtStart(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && at < 3 && line[at] == ' ') ++at;
  if (at == line.size() || (line[at] != '`' && line[at] != '~')) return {};
  const char c = line[at];
  std::size_t end = at;
  while (end < line.size() && line[end] == c) ++end;
  if (end - at < 3) return {};
  return {c, end - at, end};
}

}  // namespace

bool fenceTracker::insideAfterCheck(std::string_view line) {
  const fenceRun run = runAtStart(line);
  if (fence_ == 0) {
    if (run.c == 0) return false;
    if (run.c == '`' && line.find('`', run.end) != std::string_view::npos) return false;
    fence_ = run.c;
    length_ = run.length;
    return false;
  }
  if (run.c == fence_ && run.length >= length_ &&
      line.find_first_not_of(" \t", run.end) == std::string_view::npos) {
    fence_ = 0;
    return false;
  }
  return true;
}

}  // namespace plumbline::explain
