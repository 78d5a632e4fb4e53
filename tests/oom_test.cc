// The built command under limits of its address space (RLIMIT_AS, set in the
// child before exec), from too small for it to start up to enough: at each
// limit it gives either its whole answer, the bytes and the status of a run
// without a limit, or "plumbline: out of memory" alone on standard error,
// status 2 and nothing on standard output. Below the first limit at which
// it gets to main, the kernel or the C library's start-up cannot get what
// they need and it dies before it runs, which is no run of the command's.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_runner.h"

namespace {

constexpr rlim_t kKiB = 1024;

class OutOfMemoryTest : public BinaryTest {
 protected:
  // Steps the limit up from 256 KiB, by `step`, until the answer has come at
  // four limits in a row; fails where it is neither the answer nor the line.
  // plumbline-explain writes as it reads, so its out-of-memory line may
  // follow a part of its answer: a prefix of it on standard output.
  void expectAnswerOrTheLineAtEveryLimit(const std::vector<std::string>& args, rlim_t step,
                                         const std::string& binary = PLUMBLINE_BINARY,
                                         const std::string& line = "plumbline: out of memory\n",
                                         bool partOfTheAnswer = false) {
    if (underEmulator()) GTEST_SKIP() << "the emulator's own memory would count";
#ifdef PLUMBLINE_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
#endif
    Invocation unlimited;
    unlimited.args = args;
    unlimited.binary = binary;
    const Outcome want = runWith(unlimited);
    ASSERT_TRUE(want.status == 0 || want.status == 1) << want.err;
    bool started = false, outOfMemory = false;
    int answers = 0;
    for (rlim_t limit = 256 * kKiB; answers < 4; limit += step) {
      ASSERT_LE(limit, 512 * 1024 * kKiB) << "no limit up to 512 MiB was enough";
      Invocation r;
      r.args = args;
      r.binary = binary;
      r.addressSpace = limit;
      const Outcome got = runWith(r);
      // Before main: the kernel failing to load it, the C library failing to
      // set up its thread's storage or a loader its libraries (status 127),
      // or the run-time's start-up failing to allocate (SIGSEGV).
      const bool diedBeforeMain =
          (got.signal == SIGSEGV || got.signal == SIGKILL || got.status == 127) && got.out.empty();
      if (!started && diedBeforeMain) continue;
      started = true;
      const bool outputAllowed =
          got.out.empty() || (partOfTheAnswer && want.out.compare(0, got.out.size(), got.out) == 0);
      if (got.status == 2 && got.err == line && outputAllowed) {
        EXPECT_EQ(answers, 0) << "out of memory at " << limit / kKiB << " KiB, after the answer";
        outOfMemory = true;
        continue;
      }
      EXPECT_EQ(got.status, want.status) << "at " << limit / kKiB << " KiB: " << got.err;
      EXPECT_EQ(got.signal, 0) << "at " << limit / kKiB << " KiB";
      EXPECT_EQ(got.out, want.out) << "at " << limit / kKiB << " KiB";
      ASSERT_EQ(got.err, want.err) << "at " << limit / kKiB << " KiB";
      ++answers;
    }
    EXPECT_TRUE(outOfMemory) << "no limit was too small for the run and large enough to start it";
  }
};

TEST_F(OutOfMemoryTest, TheTypicalDocuments) {
  writeTypicalProject();
  expectAnswerOrTheLineAtEveryLimit({}, 32 * kKiB);
}

// Enough drifting rows, in no order, that their entries and the sort's
// scratch take several steps of heap.
TEST_F(OutOfMemoryTest, ATableOfAHundredThousandDriftingRows) {
  write("ROADMAP.md", "## Milestone v0.2: Checker " DASH " COMPLETE\n");
  std::string table;
  for (int i = 0; i < 100000; ++i) {
    const int id = i * 7919 % 100003;
    table += std::string(i % 3 == 0 ? "| req-" : "| REQ-") + std::to_string(id) + " | Item | " +
             (i % 2 == 0 ? "v0.2 | Pending |\n" : "v0.3 | Complete |\n");
  }
  write("REQUIREMENTS.md", table);
  expectAnswerOrTheLineAtEveryLimit({"ROADMAP.md", "REQUIREMENTS.md"}, 64 * kKiB);
}

// plumbline-explain alike, on a table whose every line it explains.
TEST_F(OutOfMemoryTest, PlumblineExplainOnATableOfNearMisses) {
  write("ROADMAP.md", "### Milestone v0.2: Checker " DASH " COMPLETE\n");
  std::string table;
  for (int i = 0; i < 20000; ++i) {
    table += "| REQ-" + std::to_string(i) + " | Item | v0.2 | " +
             (i % 2 == 0 ? "Done |\n" : "Pending |\n");
  }
  write("REQUIREMENTS.md", table);
  expectAnswerOrTheLineAtEveryLimit({"ROADMAP.md", "REQUIREMENTS.md"}, 64 * kKiB,
                                    PLUMBLINE_EXPLAIN_BINARY, "plumbline-explain: out of memory\n",
                                    true);
}

}  // namespace
