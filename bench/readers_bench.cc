// Micro-benchmarks of the line reading and the two readers on generated
// documents, each reporting the bytes it reads per second. The documents are
// written once into a scratch directory under the system's temporary
// directory, which is removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "convenience.h"
#include "doc_gen.h"
#include "line_reader.h"
#include "requirements.h"
#include "roadmap.h"

namespace {

namespace gen = plumbline::bench;

// An upper bound: the roadmap ends at the last whole line that fits.
constexpr std::uint64_t kProseBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kTableRows = 200000;

// Writes one document with `write` and returns its path, or "" on failure.
template <typename Write>
std::string makeDoc(const std::string& dir, const char* name, Write write) {
  const std::string path = dir + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return "";
  // Declared after the descriptor is open and destroyed after it is closed, so the explicit flush
  // below has to empty it first.
  gen::DocSink out(fd);
  write(out);
  const bool ok = out.flush();
  // The close comes first in the condition so that it happens even when the flush failed; either
  // failure gives the empty path that main() tests for.
  return ::close(fd) == 0 && ok ? path : "";
}

// To be called after the timing loop, when the iteration count is final. It takes each iteration
// to have read the whole file, and asks for the size outside the timed part.
void setBytes(benchmark::State& state, const std::string& path) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void lineReader(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    // Made anew in each iteration, so the cost of setting up a reader is part of the figure.
    plumbline::lineReader reader(path);
    std::string_view line;
    std::size_t lines = 0;
    while (reader.next(line)) ++lines;
    // Keeps the count in use, so that the compiler cannot drop the work that leads to it.
    benchmark::DoNotOptimize(lines);
  }
  setBytes(state, path);
}

void roadmap(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    plumbline::roadmapResult result = plumbline::parseRoadmap(path);
    // A failed parse is reported as an error of the benchmark, not passed off as a speed.
    if (!result.error.empty()) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(result);
  }
  setBytes(state, path);
}

void requirements(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    plumbline::requirementsResult result = plumbline::parseRequirements(path);
    if (!result.error.empty()) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(result);
  }
  setBytes(state, path);
}

}  // namespace

// Writes the four documents first, then registers the benchmarks and runs them, and removes the
// directory last, because the benchmarks open the files by path while they run.
int main(int argc, char** argv) {
  // Takes the library's own flags out of the arguments.
  benchmark::Initialize(&argc, argv);
  std::string pattern =
      (std::filesystem::temp_directory_path() / "plumbline-bench-XXXXXX").string();
  // Replaces the X's in place, so `pattern` holds the real directory name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string dir = pattern;
  const std::string prose =
      makeDoc(dir, "prose.md", [](gen::DocSink& out) { gen::writeProseRoadmap(out, kProseBytes); });
  // The row count ends this table, since the byte limit is the largest there is and the sink is
  // new. With the default drift of one row in 1000, 200 of its rows drift.
  const std::string table = makeDoc(
      dir, "table.md", [](gen::DocSink& out) { gen::writeTable(out, kTableRows, UINT64_MAX); });
  const std::string dashes =
      makeDoc(dir, "dashes.md", [](gen::DocSink& out) { out.append(gen::dashLine() + "\n"); });
  const std::string spaces =
      makeDoc(dir, "spaces.md", [](gen::DocSink& out) { out.append(gen::spacesRow() + "\n"); });
  // Checked once for all four; whatever was written is removed before leaving.
  if (prose.empty() || table.empty() || dashes.empty() || spaces.empty()) {
    std::fprintf(stderr, "cannot write the documents in %s\n", dir.c_str());
    std::filesystem::remove_all(dir);
    return 2;
  }

  // Registering runs nothing yet. The line reader gets the two ordinary documents, and each parser
  // gets one of those and the single long line made for it.
  benchmark::RegisterBenchmark("lineReader/prose_64MiB", lineReader, prose);
  benchmark::RegisterBenchmark("lineReader/table_200k_rows", lineReader, table);
  benchmark::RegisterBenchmark("parseRoadmap/prose_64MiB", roadmap, prose);
  benchmark::RegisterBenchmark("parseRoadmap/dash_line_1MiB", roadmap, dashes);
  benchmark::RegisterBenchmark("parseRequirements/table_200k_rows", requirements, table);
  benchmark::RegisterBenchmark("parseRequirements/spaces_row_1MiB", requirements, spaces);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
