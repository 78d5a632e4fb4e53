// plumbline_gen KIND PATH [N [K]]
//
// Writes one generated document to PATH, for tools/bench. KIND is one of:
//   typical-roadmap, typical-table   the typical project's two documents
//   prose-roadmap N                  a prose roadmap of N bytes
//   table-rows N                     a table of N requirement rows
//   table-bytes N                    a table of N bytes
//   table-drift N K                  a table of N rows, one in K drifting
//                                    (K = 0: none, 1: all, 2: half)
//   table-drift-mixed-case N K       the same in the shapes of writeTable:
//   table-drift-kept-whole N K       identifiers in every letter case, of
//   table-drift-extra-columns N K    sixteen digits, or with five more cells,
//   table-drift-random-ids N K       or random, repeated, of any letter case
//   dash-line, spaces-row            one hostile line of just under 1 MiB
//   dash-roadmap N                   N hostile heading lines
// A table's kinds print "rows N field_bytes M" on standard output: the rows
// written and the bytes of their three fields. Exits 0 on success, 2 with a
// message on a usage or write error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "doc_gen.h"

namespace {

using plumbline::bench::DocSink;

int usage() {
  std::fputs("usage: plumbline_gen KIND PATH [N [K]]\n", stderr);
  return 2;
}

bool generate(const std::string& kind, std::uint64_t n, std::uint64_t k, DocSink& out) {
  namespace gen = plumbline::bench;
  constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
  if (kind == "typical-roadmap") {
    out.append(gen::typicalRoadmap());
  } else if (kind == "typical-table") {
    out.append(gen::typicalTable());
  } else if (kind == "prose-roadmap") {
    gen::writeProseRoadmap(out, n);
  } else if (kind == "table-rows" || kind == "table-bytes" || kind.starts_with("table-drift")) {
    static const std::pair<std::string_view, gen::tableShape> kShapes[] = {
        {"table-drift", gen::tableShape::usual},
        {"table-drift-mixed-case", gen::tableShape::mixedCase},
        {"table-drift-kept-whole", gen::tableShape::keptWhole},
        {"table-drift-extra-columns", gen::tableShape::extraColumns},
        {"table-drift-random-ids", gen::tableShape::randomIds}};
    const auto shape = std::find_if(std::begin(kShapes), std::end(kShapes),
                                    [&](const auto& s) { return s.first == kind; });
    if (kind.starts_with("table-drift") && shape == std::end(kShapes)) return false;
    const gen::tableStats stats = kind == "table-rows" ? gen::writeTable(out, n, kNoLimit)
                                  : kind == "table-bytes"
                                      ? gen::writeTable(out, kNoLimit, n)
                                      : gen::writeTable(out, n, kNoLimit, k, shape->second);
    std::printf("rows %llu field_bytes %llu\n", static_cast<unsigned long long>(stats.rows),
                static_cast<unsigned long long>(stats.fieldBytes));
  } else if (kind == "dash-line") {
    out.append(gen::dashLine() + "\n");
  } else if (kind == "spaces-row") {
    out.append(gen::spacesRow() + "\n");
  } else if (kind == "dash-roadmap") {
    const std::string line = gen::dashLine() + "\n";
    for (std::uint64_t i = 0; i < n; ++i) out.append(line);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::uint64_t n = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
  const std::uint64_t k = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0;
  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "plumbline_gen: open %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  DocSink out(fd);
  if (!generate(argv[1], n, k, out)) return usage();
  const bool flushed = out.flush();
  if (::close(fd) != 0 || !flushed) {
    std::fprintf(stderr, "plumbline_gen: write %s failed\n", argv[2]);
    return 2;
  }
  return 0;
}
