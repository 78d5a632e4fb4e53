// The diagnostic lines, byte for byte, as the writer puts them together.
#include "diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "read_buffer.h"
#include "temp_dir.h"

namespace {

using plumbline::driftDirection;
using plumbline::explain::diagnosticWriter;
using plumbline::explain::explanation;

// Drives the diagnostic writer through a real file and compares the bytes that arrive. Each test
// passes a lambda to written, which builds the writer over a buffered output on a scratch file,
// runs the lambda, flushes, and returns the file's contents through slurp. Within a lambda,
// document must come first, since the lines after it start with the path it set.
class Diagnostics : public ::testing::Test {
 protected:
  // What `write` makes the writer write, read back from a file.
  template <class Write>
  std::string written(Write write) {
    // The file has to exist already, because the open below passes no O_CREAT; O_TRUNC keeps one
    // call's output out of the next.
    const std::string path = dir_.write("out", "");
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    {
      // Declared before out, so it is destroyed after it: out works in these bytes.
      const plumbline::readBuffer memory;
      plumbline::bufferedOutput out(fd, memory.bytes());
      diagnosticWriter says(out);
      write(says);
      out.flush();
    }
    close(fd);
    return slurp(path);
  }

  static std::string slurp(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY);
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    close(fd);
    return text;
  }

  TempDir dir_;
};

// The drift line carries its line number whole, at every length of number,
// and a path longer than a pipe's worth of the output's buffer.
TEST_F(Diagnostics, DriftLinesCarryTheirLineNumberOfAnyLength) {
  // Both sides of a change in length, such as 9 and 10 or 99 and 100, up to the largest size_t.
  const std::size_t numbers[] = {
      1, 9, 10, 99, 100, 101, 1000000, 1234567890, std::numeric_limits<std::size_t>::max()};
  for (const std::size_t n : numbers) {
    const std::string out = written([&](diagnosticWriter& says) {
      says.document("t.md");
      says.drift(n, "REQ-7", driftDirection::forward);
    });
    EXPECT_EQ(out, "t.md:" + std::to_string(n) +
                       ": REQ-7: status=Pending, expected=Complete (direction=forward)\n");
  }
  const std::string longPath(70000, 'p');
  const std::string out = written([&](diagnosticWriter& says) {
    says.document(longPath);
    says.drift(3, "req-0012", driftDirection::reverse);
  });
  EXPECT_EQ(out, longPath +
                     ":3: req-0012: status=Complete, expected=Pending (milestone not COMPLETE "
                     "in ROADMAP) (direction=reverse)\n");
}

TEST_F(Diagnostics, EachKindOfLine) {
  // Starts as true so that the check below fails unless the lambda ran and wrote() gave false
  // before the first line.
  bool wrote = true;
  const std::string out = written([&](diagnosticWriter& says) {
    wrote = says.wrote();
    says.document("r.md");
    explanation why;
    why.addReason("a level-three heading: use ##");
    says.notCounted(4, why);
    // The reason added above stays in why, so row 5 gets two lines where row 4, with nearest
    // unset, got one.
    why.nearest = "## Milestone v0.1: A \xe2\x80\x94 COMPLETE";
    says.notCounted(5, why);
    says.document("t.md");
    says.countedInCodeBlock(2, "| REQ-1 | A | v0.1 | Complete |");
    says.noRows();
  });
  EXPECT_FALSE(wrote);
  EXPECT_EQ(out,
            "r.md:4: not counted: a level-three heading: use ##\n"
            "r.md:5: not counted: a level-three heading: use ##\n"
            "r.md:5: nearest form that counts: ## Milestone v0.1: A \xe2\x80\x94 COMPLETE\n"
            "t.md:2: counted inside a code block: | REQ-1 | A | v0.1 | Complete |\n"
            "t.md: no REQ rows found\n");
}

}  // namespace
