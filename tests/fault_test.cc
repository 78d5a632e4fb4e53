// The command under failing and short opens, reads and writes, made by the
// fault injection library: interrupted and short calls change nothing, a
// failed read is an error that drops everything read so far, and a failed
// write changes no status except on a closed pipe.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_runner.h"
#include "fault_injection.h"
#include "generated_table.h"
#include "run.h"

namespace {

constexpr char kRoadmap[] = ".brindle/ROADMAP.md";
constexpr char kTable[] = ".brindle/REQUIREMENTS.md";

std::string roadmapError(const std::string& message) {
  return "plumbline: parse roadmap \".brindle/ROADMAP.md\": " + message + "\n";
}

std::string tableError(const std::string& message) {
  return "plumbline: parse requirements \".brindle/REQUIREMENTS.md\": " + message + "\n";
}

class FaultTest : public BinaryTest {
 protected:
  Outcome runFaulty(const Fault& fault, std::vector<std::string> args = {},
                    Sigpipe sigpipe = Sigpipe::kDefault) {
    const std::string logPath = dir_.path() + "/.fault-log";
    unlink(logPath.c_str());
    Invocation r = underFault(fault, logPath, std::move(args));
    r.sigpipe = sigpipe;
    Outcome o = runWith(r);
    log_ = withoutRuntimeStartUp(slurp(logPath));
    return o;
  }

  // Whether the last run's log holds this line.
  bool logged(const std::string& line) const {
    return ("\n" + log_).find("\n" + line + "\n") != std::string::npos;
  }

  // Whether the last run met a fault at all, so that a fault that changes
  // nothing is known to have been there.
  bool faulted() const {
    return log_.find("fault ") != std::string::npos || log_.find("short ") != std::string::npos;
  }

  // Writes a roadmap that completes v0.1 and a table of `rows` rows generated
  // from `seed`, and returns the standard error that the model of the run
  // gives for them: a report of megabytes.
  std::string writeLongReport(unsigned seed, int rows) {
    const std::string roadmap = roadmapOf({"v0.1"});
    const std::string table = tableOf(generatedRows(seed, rows, 12));
    write(kRoadmap, roadmap);
    write(kTable, table);
    return reference::outcomeOf(reference::run(roadmap, table, kRoadmap, kTable)).err;
  }

  std::string log_;
};

TEST_F(FaultTest, TheLibraryIsInEffect) {
  writeTypicalProject();
  Outcome o = runFaulty({});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, kTypicalReport);
  EXPECT_EQ(log_, std::string("open ") + kRoadmap + "\nopen " + kTable + "\n");
}

TEST_F(FaultTest, InterruptedAndShortOpensAndReadsAreInvisible) {
  writeTypicalProject();
  struct Case {
    const char* what;
    Fault fault;
  };
  const Case cases[] = {
      {"each open interrupted once", {.op = "open", .err = EINTR, .every = 2, .count = 0}},
      {"the roadmap's open interrupted 5 times", {.op = "open", .err = EINTR, .count = 5}},
      {"the table's open interrupted 5 times",
       {.op = "open", .path = kTable, .err = EINTR, .count = 5}},
      {"reads of 1 byte", {.op = "read", .shortBytes = 1}},
      {"each read of 1 byte interrupted once",
       {.op = "read", .err = EINTR, .every = 2, .count = 0, .shortBytes = 1}},
      {"the first read interrupted 5 times", {.op = "read", .err = EINTR, .count = 5}},
      {"the table's last read interrupted",
       {.op = "read", .path = kTable, .err = EINTR, .at = 2, .count = 3}},
  };
  for (const Case& c : cases) {
    Outcome o = runFaulty(c.fault);
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(o.out, "") << c.what;
    EXPECT_EQ(o.err, kTypicalReport) << c.what;
    EXPECT_TRUE(faulted()) << c.what;
  }
}

// Lines that cross the buffer's edge and lines of the greatest length, read
// in pieces of every kind of size.
TEST_F(FaultTest, ShortReadsAreInvisibleAcrossTheBufferBoundary) {
  write(kRoadmap, "## Milestone v0.1: A " DASH " COMPLETE\n");
  // A row of `bytes` bytes, its carriage return counted, its line feed not.
  auto row = [](const std::string& id, std::size_t bytes, const std::string& phase,
                const std::string& status, const std::string& end) {
    const std::string head = "| " + id + " | ", tail = " | " + phase + " | " + status + " |";
    return head + std::string(bytes - head.size() - tail.size() - (end.size() - 1), 'd') + tail +
           end;
  };
  write(kTable, row("REQ-1", 500, "v0.1", "Complete", "\n") +
                    row("REQ-2", (1 << 20) - 1, "v0.1", "Pending", "\n") +
                    row("REQ-3", (1 << 20) - 1, "v0.2", "Complete", "\r\n") +
                    "| REQ-4 | e | v0.1 | Complete |");
  const std::string report =
      "requirements drift detected (2):\n"
      "  REQ-2: status=Pending, expected=Complete (direction=forward)\n"
      "  REQ-3: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
      "(direction=reverse)\n";
  const Fault faults[] = {
      {.op = "read", .shortBytes = 1},
      {.op = "read", .shortBytes = 4099},
      {.op = "read", .err = EINTR, .every = 2, .count = 0, .shortBytes = 65537},
      {.op = "read", .shortBytes = (1 << 20) - 1},
  };
  for (const Fault& f : faults) {
    Outcome o = runFaulty(f);
    EXPECT_EQ(o.status, 1) << f.shortBytes;
    EXPECT_EQ(o.err, report) << f.shortBytes;
    EXPECT_TRUE(faulted()) << f.shortBytes;
  }
}

// The reads to fail, for a document of `size` bytes read a byte at a time, so
// that the k-th read fails after k - 1 bytes: every `step`-th, and the last
// ones, up to the read that would find the end.
std::vector<long> failingReads(long size, long step) {
  std::vector<long> at;
  for (long k = 1; k < size - 1; k += step) at.push_back(k);
  for (long k = size - 1; k <= size + 1; ++k) at.push_back(k);
  return at;
}

// One read after the end there is no fault left, and the run is clean.
TEST_F(FaultTest, AFailedRoadmapReadAnywhereIsAnErrorAndTheTableIsNeverOpened) {
  writeTypicalProject();
  const long size = static_cast<long>(slurp(dir_.path() + "/" + kRoadmap).size());
  for (long at : failingReads(size, 1)) {
    Outcome o = runFaulty({.op = "read", .path = kRoadmap, .err = EIO, .at = at, .shortBytes = 1});
    EXPECT_EQ(o.status, 2) << at;
    EXPECT_EQ(o.out, "") << at;
    EXPECT_EQ(o.err, roadmapError(std::string("read ") + kRoadmap + ": input/output error")) << at;
    EXPECT_TRUE(logged("fault read 5")) << at;
    EXPECT_FALSE(logged(std::string("open ") + kTable)) << at;
  }
  Outcome o =
      runFaulty({.op = "read", .path = kRoadmap, .err = EIO, .at = size + 2, .shortBytes = 1});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, kTypicalReport);
}

// However many rows were read before the failure, neither the success line
// nor a drift report is given: the rows before REQ-7 alone would be
// consistent.
TEST_F(FaultTest, AFailedTableReadAnywhereDropsTheRowsReadSoFar) {
  writeTypicalProject();
  const long size = static_cast<long>(slurp(dir_.path() + "/" + kTable).size());
  for (long at : failingReads(size, 5)) {
    Outcome o = runFaulty({.op = "read", .path = kTable, .err = EIO, .at = at, .shortBytes = 1});
    EXPECT_EQ(o.status, 2) << at;
    EXPECT_EQ(o.out, "") << at;
    EXPECT_EQ(o.err, tableError(std::string("read ") + kTable + ": input/output error")) << at;
  }
  Outcome o =
      runFaulty({.op = "read", .path = kTable, .err = EIO, .at = size + 2, .shortBytes = 1});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, kTypicalReport);
}

TEST_F(FaultTest, ErrorNumbersAreDescribedOrGivenAsNumbers) {
  writeTypicalProject();
  struct Case {
    Fault fault;
    std::string err;
  };
  const std::string roadmap = kRoadmap, table = kTable;
  const Case cases[] = {
      {{.op = "open", .path = roadmap, .err = EACCES},
       roadmapError("open " + roadmap + ": permission denied")},
      {{.op = "open", .path = table, .err = EMFILE},
       tableError("open " + table + ": too many open files")},
      {{.op = "open", .path = table, .err = 4095}, tableError("open " + table + ": errno 4095")},
      {{.op = "read", .path = roadmap, .err = 4095},
       roadmapError("read " + roadmap + ": errno 4095")},
      {{.op = "read", .path = table, .err = 134}, tableError("read " + table + ": errno 134")},
      {{.op = "read", .path = roadmap, .err = EBADF},
       roadmapError("read " + roadmap + ": bad file descriptor")},
      {{.op = "read", .path = table, .err = ENOMEM},
       tableError("read " + table + ": cannot allocate memory")},
      {{.op = "read", .path = table, .err = EAGAIN},
       tableError("read " + table + ": resource temporarily unavailable")},
      {{.op = "read", .path = roadmap, .err = EREMOTEIO},
       roadmapError("read " + roadmap + ": remote I/O error")},
  };
  for (const Case& c : cases) {
    Outcome o = runFaulty(c.fault);
    EXPECT_EQ(o.status, 2) << c.err;
    EXPECT_EQ(o.out, "") << c.err;
    EXPECT_EQ(o.err, c.err);
  }
}

// The three outcomes, each with the stream that carries it.
struct Written {
  const char* what;
  int fd;
  int status;
};

class WriteFaultTest : public FaultTest {
 protected:
  void SetUp() override {
    writeTypicalProject();
    write("ok.md", "| REQ-1 | A | v0.1 | Complete |\n| REQ-2 | B | v0.3 | Pending |\n");
  }

  // The command's arguments and its full output for each outcome.
  std::vector<std::string> argsFor(const Written& w) const {
    if (w.status == 0) return {kRoadmap, "ok.md"};
    if (w.status == 1) return {};
    return {"missing.md"};
  }
  std::string textFor(const Written& w) const {
    if (w.status == 0) return "\xe2\x9c\x93 2 requirements consistent with roadmap\n";
    if (w.status == 1) return kTypicalReport;
    return "plumbline: parse roadmap \"missing.md\": open missing.md: no such file or directory\n";
  }
  static std::string streamOf(const Outcome& o, int fd) { return fd == 1 ? o.out : o.err; }

  static constexpr Written kOutcomes[] = {
      {"success", 1, 0},
      {"drift", 2, 1},
      {"error", 2, 2},
  };
};

TEST_F(WriteFaultTest, InterruptedAndShortWritesGiveTheFullOutput) {
  for (const Written& w : kOutcomes) {
    const Fault faults[] = {
        {.op = "write", .fd = w.fd, .shortBytes = 1},
        {.op = "write", .fd = w.fd, .err = EINTR, .every = 2, .count = 0, .shortBytes = 1},
        {.op = "write", .fd = w.fd, .err = EINTR, .count = 5, .shortBytes = 7},
    };
    for (const Fault& f : faults) {
      Outcome o = runFaulty(f, argsFor(w));
      EXPECT_EQ(o.status, w.status) << w.what;
      EXPECT_EQ(streamOf(o, w.fd), textFor(w)) << w.what;
      EXPECT_EQ(streamOf(o, 3 - w.fd), "") << w.what;
      EXPECT_TRUE(faulted()) << w.what;
    }
  }
}

// A write that fails after k - 1 bytes went out: what was written stays, the
// rest is dropped and the status is the outcome's own.
TEST_F(WriteFaultTest, AFailedWriteKeepsTheStatus) {
  for (const Written& w : kOutcomes) {
    for (int err : {ENOSPC, EIO, EBADF}) {
      for (long at : {1, 2, 20}) {
        Outcome o = runFaulty({.op = "write", .fd = w.fd, .err = err, .at = at, .shortBytes = 1},
                              argsFor(w));
        EXPECT_EQ(o.status, w.status) << w.what << " " << err << " " << at;
        EXPECT_EQ(streamOf(o, w.fd), textFor(w).substr(0, at - 1)) << w.what << " " << at;
        EXPECT_TRUE(logged("fault write " + std::to_string(err)));
      }
    }
  }
}

// After a failed write nothing more is written, not even a drift line longer
// than the output's buffer, which goes out on its own: here the first write,
// of the header and the line before it, fails, and the line of the identifier
// of 70,000 digits after them is dropped too.
TEST_F(FaultTest, AfterAFailedWriteNothingMoreIsWrittenEvenALongLine) {
  write(kRoadmap, "## Milestone v0.1: A " DASH " COMPLETE\n");
  write(kTable, "| REQ-1 | A | v0.1 | Pending |\n| REQ-" + std::string(70000, '7') +
                    " | B | v0.2 | Complete |\n");
  for (int err : {EIO, ENOSPC}) {
    Outcome o = runFaulty({.op = "write", .fd = 2, .err = err});
    EXPECT_EQ(o.status, 1) << err;
    EXPECT_EQ(o.err, "") << err;
    EXPECT_TRUE(logged("fault write " + std::to_string(err))) << err;
  }
}

// EPIPE is what a write to a pipe without a reader gives where SIGPIPE does
// not end the process first: the command then ends itself by SIGPIPE, after
// the bytes that were written, and writes nothing more.
TEST_F(WriteFaultTest, ABrokenPipeOnWriteKillsBySigpipe) {
  for (const Written& w : kOutcomes) {
    for (Sigpipe inherited : {Sigpipe::kDefault, Sigpipe::kIgnored, Sigpipe::kBlocked}) {
      for (long at : {1, 9}) {
        Outcome o = runFaulty({.op = "write", .fd = w.fd, .err = EPIPE, .at = at, .shortBytes = 1},
                              argsFor(w), inherited);
        EXPECT_EQ(o.signal, SIGPIPE) << w.what << " " << at;
        EXPECT_EQ(o.status, -1) << w.what;
        EXPECT_EQ(streamOf(o, w.fd), textFor(w).substr(0, at - 1)) << w.what << " " << at;
      }
    }
  }
}

// Writes that fail in the middle of a report of megabytes, in its first
// buffer and in its second: a closed pipe still kills by SIGPIPE, another
// failure still keeps status 1, and either way what went out is the start of
// the report and nothing after.
TEST_F(FaultTest, AFailedWriteInTheMiddleOfALongReport) {
  const std::string want = writeLongReport(9, 60000);
  constexpr long kPiece = 3000;
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  ASSERT_GT(want.size(), 2 * kBuffer);
  for (int err : {EPIPE, EIO, ENOSPC}) {
    for (long at : {30L, 300L, 500L}) {
      Outcome o = runFaulty({.op = "write", .fd = 2, .err = err, .at = at, .shortBytes = kPiece});
      if (err == EPIPE) {
        EXPECT_EQ(o.signal, SIGPIPE) << at;
      } else {
        EXPECT_EQ(o.status, 1) << err << " " << at;
      }
      EXPECT_TRUE(logged("fault write " + std::to_string(err))) << err << " " << at;
      // The at - 1 writes before the failing one moved kPiece bytes each but
      // for the last of each buffer: the failure at 500 lies in the second.
      const std::size_t buffers = at * kPiece > static_cast<long>(kBuffer) ? 2 : 1;
      EXPECT_GE(o.err.size(), static_cast<std::size_t>(at - 1 - buffers) * kPiece)
          << err << " " << at;
      EXPECT_LT(o.err.size(), static_cast<std::size_t>(at) * kPiece) << err << " " << at;
      EXPECT_TRUE(o.err == want.substr(0, o.err.size())) << err << " " << at;
    }
  }
}

// Interrupted and short writes of a report longer than the buffer, with a
// piece left over at the end, give the whole report; uncut, it goes out in
// as few writes as its size needs, one a MiB less what the last line of each
// would not fit: a failure of write 3 is met, one of write 4 never is.
TEST_F(FaultTest, ALongReportGoesOutWholeInAsFewWritesAsItsSizeNeeds) {
  const std::string want = writeLongReport(4, 60000);
  constexpr std::size_t kBuffer = std::size_t{1} << 20;
  ASSERT_GT(want.size(), 2 * kBuffer);
  ASSERT_LT(want.size(), 3 * kBuffer);
  ASSERT_NE(want.size() % kBuffer, 0u);
  const Fault cut[] = {
      {.op = "write", .fd = 2, .shortBytes = 4099},
      {.op = "write", .fd = 2, .err = EINTR, .every = 2, .count = 0, .shortBytes = 70001},
  };
  for (const Fault& f : cut) {
    Outcome o = runFaulty(f);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err == want) << o.err.size() << " of " << want.size();
    EXPECT_TRUE(faulted());
  }
  for (long at : {3L, 4L}) {
    Outcome o = runFaulty({.op = "write", .fd = 2, .err = EIO, .at = at});
    EXPECT_EQ(o.status, 1) << at;
    EXPECT_EQ(logged("fault write " + std::to_string(EIO)), at == 3) << at;
    // Each full buffer falls short of 1 MiB by less than a line.
    if (at == 3) {
      EXPECT_LE(o.err.size(), 2 * kBuffer);
      EXPECT_GT(o.err.size(), 2 * kBuffer - 2 * 128);
      EXPECT_TRUE(o.err == want.substr(0, o.err.size()));
    } else {
      EXPECT_TRUE(o.err == want);
    }
  }
}

// Into a pipe the same report goes out kPipeBytes at a time, what a pipe
// holds: a failure of the fourth write is met, three pieces in.
TEST_F(FaultTest, ALongReportGoesIntoAPipeAPipesWorthAtATime) {
  const std::string want = writeLongReport(4, 60000);
  const std::string logPath = dir_.path() + "/.fault-log";
  for (long at : {0L, 4L}) {
    unlink(logPath.c_str());
    Fault f = {.op = "write", .fd = 2, .err = EIO, .at = at};
    if (at == 0) f = {};
    Invocation r = underFault(f, logPath, {});
    r.errPipeClosedAfter = 2 * want.size();  // read to the end
    const Outcome o = runWith(r);
    EXPECT_EQ(o.status, 1) << at;
    if (at == 0) {
      EXPECT_TRUE(o.err == want) << o.err.size() << " of " << want.size();
    } else {
      EXPECT_TRUE(withoutRuntimeStartUp(slurp(logPath)).find("fault write") != std::string::npos);
      EXPECT_LE(o.err.size(), 3 * std::size_t{64 * 1024});
      EXPECT_GT(o.err.size(), 3 * std::size_t{64 * 1024 - 128});
      EXPECT_TRUE(o.err == want.substr(0, o.err.size()));
    }
  }
}

}  // namespace
