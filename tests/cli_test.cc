// Runs the built command in a scratch directory and checks its exit status and
// the exact bytes it writes.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"
#include "generated_table.h"
#include "run.h"

namespace {

// /proc/PID/stat of the process whose number and a line feed `pidLine` holds,
// once it is gone (empty) or a zombie, or after `tries` looks 10 ms apart: a
// signal is delivered, not waited for, so a process on another processor may
// run on for a moment after it is killed.
std::string statOnceEnded(const std::string& pidLine, int tries) {
  const std::string path = "/proc/" + pidLine.substr(0, pidLine.size() - 1) + "/stat";
  std::string stat = slurp(path);
  for (; tries > 0 && !stat.empty() && stat.find(") Z ") == std::string::npos; --tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stat = slurp(path);
  }
  return stat;
}

class CliTest : public BinaryTest {
 protected:
  void writeConsistentProject() {
    write(".brindle/ROADMAP.md", "## Milestone v0.1: A " DASH " COMPLETE\n");
    write(".brindle/REQUIREMENTS.md",
          "| REQ-1 | A | v0.1 | Complete |\n| REQ-2 | B | v0.2 | Pending |\n");
  }
};

TEST_F(CliTest, TypicalRunReportsDriftWithStatus1) {
  writeTypicalProject();
  Outcome o = run({});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, kTypicalReport);
}

TEST_F(CliTest, ConsistentRunPrintsTheSuccessLineOnStandardOutput) {
  writeConsistentProject();
  Outcome o = run({});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "\xe2\x9c\x93 2 requirements consistent with roadmap\n");
  EXPECT_EQ(o.err, "");

  write("one.md", "| REQ-1 | A | v0.9 | Pending |\n");
  o = run({".brindle/ROADMAP.md", "one.md"});
  EXPECT_EQ(o.out, "\xe2\x9c\x93 1 requirements consistent with roadmap\n");
}

TEST_F(CliTest, ReportsEveryDriftLineSortedByIdBytes) {
  write("r.md", "## Milestone v0.1: A " DASH " COMPLETE\n");
  write("t.md",
        "| req-3 | A | v0.1 | Pending |\n| REQ-12 | B | v0.2 | Complete |\n"
        "| REQ-2 | C | | Complete |\n| REQ-1 | D | v0.1 | Complete |\n");
  Outcome o = run({"r.md", "t.md"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "requirements drift detected (3):\n"
            "  REQ-12: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
            "(direction=reverse)\n"
            "  REQ-2: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
            "(direction=reverse)\n"
            "  req-3: status=Pending, expected=Complete (direction=forward)\n");
}

// A report of thousands of lines, far more than the output buffer holds, is
// byte for byte what the model of the run makes of the same documents: with
// identifiers of up to 7 digits, which are kept narrow, and enough of them to
// be sorted in parts; with one of 8 digits after those; with up to 9 and up
// to 14 digits, which are all packed; and with longer ones among them, of 15,
// 16 and 40 digits too. The completed versions are more than eight and
// include long ones, which the rows' versions of more and of fewer digits
// must not be taken for.
TEST_F(CliTest, ALongReportIsWhatTheModelMakes) {
  const std::string roadmap =
      roadmapOf({"v0.1", "v0.2", "v0.4", "v0.7", "v0.9", "v0.11", "v0.12", "v0.01",
                 "v0.12345678901234", "v0.123456789012345", "v0.1234567890123456"});
  write("r.md", roadmap);
  std::vector<plumbline::reqRow> narrowThenWide = generatedRows(5, 60000, 7);
  narrowThenWide.push_back({"REQ-12345678", "v0.1", "Pending"});
  const std::vector<std::vector<plumbline::reqRow>> tables = {
      generatedRows(3, 60000, 7),  narrowThenWide,
      generatedRows(5, 30000, 9),  generatedRows(11, 20000, 14),
      generatedRows(5, 30000, 20), generatedRows(13, 20000, 40)};
  for (const std::vector<plumbline::reqRow>& rows : tables) {
    const std::string table = tableOf(rows);
    write("t.md", table);
    const reference::outcome want =
        reference::outcomeOf(reference::run(roadmap, table, "r.md", "t.md"));
    ASSERT_EQ(want.status, 1);
    ASSERT_GT(want.err.size(), 500000u);
    Outcome o = run({"r.md", "t.md"});
    EXPECT_EQ(o.status, want.status);
    EXPECT_EQ(o.out, want.out);
    EXPECT_TRUE(o.err == want.err)
        << rows.back().id << ": " << o.err.size() << " bytes, not " << want.err.size();
  }
}

TEST_F(CliTest, ArgumentsArePositionalPathsAndExtrasAreIgnored) {
  writeTypicalProject();
  write("road.md", "## Milestone v0.3: C " DASH " COMPLETE\n");
  write("table.md", "| REQ-1 | A | v0.3 | Complete |\n");
  // A later heading of a completed milestone without COMPLETE takes nothing
  // away.
  write("later.md",
        "## Milestone v0.1: A " DASH " COMPLETE\n## Milestone v0.1: A " DASH " in progress\n");
  write("v01.md", "| REQ-1 | A | v0.1 | Complete |\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::string ok = "\xe2\x9c\x93 1 requirements consistent with roadmap\n";
  const Case cases[] = {
      {{".brindle/ROADMAP.md"}, 1, "", kTypicalReport},
      {{"road.md"},
       1,
       "",
       "requirements drift detected (13):\n"
       "  REQ-1: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"
       "  REQ-10: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"
       "  REQ-11: status=Pending, expected=Complete (direction=forward)\n"
       "  REQ-12: status=Pending, expected=Complete (direction=forward)\n"
       "  REQ-13: status=Pending, expected=Complete (direction=forward)\n"
       "  REQ-14: status=Pending, expected=Complete (direction=forward)\n"
       "  REQ-2: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"
       "  REQ-3: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"
       "  REQ-4: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"
       "  REQ-5: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"
       "  REQ-6: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"
       "  REQ-8: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"
       "  REQ-9: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"},
      {{"road.md", "table.md"}, 0, ok, ""},
      {{"later.md", "v01.md"}, 0, ok, ""},
      {{"road.md", "table.md", "--help", "missing"}, 0, ok, ""},
      {{"--help"},
       2,
       "",
       "plumbline: parse roadmap \"--help\": open --help: no such file or directory\n"},
      {{"-h", "table.md"},
       2,
       "",
       "plumbline: parse roadmap \"-h\": open -h: no such file or directory\n"},
      {{""}, 2, "", "plumbline: parse roadmap \"\": open : no such file or directory\n"},
      {{"road.md", ""},
       2,
       "",
       "plumbline: parse requirements \"\": open : no such file or directory\n"},
      {{"road.md", ".brindle"},
       2,
       "",
       "plumbline: parse requirements \".brindle\": read .brindle: is a directory\n"},
      {{".brindle"},
       2,
       "",
       "plumbline: parse roadmap \".brindle\": read .brindle: is a directory\n"},
      {{"road.md", "road.md"}, 2, "", "plumbline: no REQ rows found in road.md\n"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    std::string what = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(o.status, c.status) << what;
    EXPECT_EQ(o.out, c.out) << what;
    EXPECT_EQ(o.err, c.err) << what;
  }
}

TEST_F(CliTest, WithoutDocumentsOnlyTheRoadmapErrorIsGiven) {
  Outcome o = run({});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "plumbline: parse roadmap \".brindle/ROADMAP.md\": open .brindle/ROADMAP.md: no such "
            "file or directory\n");
}

TEST_F(CliTest, ATableWithoutRowsIsAnErrorEvenWithAnEmptyRoadmap) {
  write(".brindle/ROADMAP.md", "");
  write(".brindle/REQUIREMENTS.md", "| ID | Phase | Status |\n|---|---|---|\n");
  Outcome o = run({});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "plumbline: no REQ rows found in .brindle/REQUIREMENTS.md\n");
}

TEST_F(CliTest, HostilePathBytesAreQuotedInTheContextAndBareInTheMessage) {
  struct Case {
    std::string path, quoted;
  };
  const Case cases[] = {
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nfeed", "\"line\\nfeed\""},
      {"\x01\x7f\xe9\xff", "\"\\x01\\x7f\\xe9\\xff\""},
      {"nb\xc2\xa0sp\xe2\x80\xa8", "\"nb\\u00a0sp\\u2028\""},
  };
  for (const Case& c : cases) {
    Outcome o = run({c.path});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "plumbline: parse roadmap " + c.quoted + ": open " + c.path +
                         ": no such file or directory\n");
  }
  const std::string huge(100 * 1024, 'p');
  Outcome o = run({huge});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "plumbline: parse roadmap \"" + huge + "\": open " + huge + ": file name too long\n");
}

TEST_F(CliTest, AnOverLongLineIsAnErrorWithItsLineNumber) {
  write("r.md", "# Roadmap\n" + std::string(1 << 20, '-') + "\n");
  Outcome o = run({"r.md"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "plumbline: parse roadmap \"r.md\": line 2 is too long (more than 1048575 bytes)\n");
}

TEST_F(CliTest, AClosedPipeKillsBySigpipeWhateverWasInherited) {
  writeTypicalProject();
  for (Sigpipe inherited : {Sigpipe::kDefault, Sigpipe::kIgnored, Sigpipe::kBlocked}) {
    Invocation drift;
    drift.args = {};
    drift.closedErrPipe = true;
    drift.sigpipe = inherited;
    Outcome o = runWith(drift);
    EXPECT_EQ(o.signal, SIGPIPE);
    EXPECT_EQ(o.status, -1);

    Invocation error;
    error.args = {"missing.md"};
    error.closedErrPipe = true;
    error.sigpipe = inherited;
    o = runWith(error);
    EXPECT_EQ(o.signal, SIGPIPE);

    write("ok.md", "| REQ-1 | A | v0.1 | Complete |\n");
    Invocation success;
    success.args = {".brindle/ROADMAP.md", "ok.md"};
    success.closedOutPipe = true;
    success.sigpipe = inherited;
    o = runWith(success);
    EXPECT_EQ(o.signal, SIGPIPE);
  }
}

// The reader goes away in the middle of a long report, with the command
// blocked on a full pipe: it is killed by SIGPIPE, and what was read is the
// start of the report.
TEST_F(CliTest, APipeClosedInTheMiddleOfALongReportKillsBySigpipe) {
  const std::string roadmap = roadmapOf({"v0.1"});
  const std::string table = tableOf(generatedRows(3, 30000, 9));
  write("r.md", roadmap);
  write("t.md", table);
  const std::string want = reference::outcomeOf(reference::run(roadmap, table, "r.md", "t.md")).err;
  ASSERT_GT(want.size(), 1000000u);
  for (Sigpipe inherited : {Sigpipe::kDefault, Sigpipe::kIgnored, Sigpipe::kBlocked}) {
    Invocation r;
    r.args = {"r.md", "t.md"};
    r.errPipeClosedAfter = 200000;
    r.sigpipe = inherited;
    Outcome o = runWith(r);
    EXPECT_EQ(o.signal, SIGPIPE);
    EXPECT_EQ(o.status, -1);
    EXPECT_TRUE(o.err == want.substr(0, 200000));
  }
}

// A command that hangs, here opening a FIFO that nothing will write to, is
// killed at its time limit, with the test failed and told so, whether the
// runner waits for it to end or reads a pipe it never writes to.
TEST_F(CliTest, ACommandThatOutlivesItsLimitIsKilledAndFailsTheTest) {
  ASSERT_EQ(mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
  for (const std::size_t readFromPipe : {std::size_t{0}, std::size_t{100}}) {
    Invocation r;
    r.args = {"fifo"};
    r.limit = std::chrono::seconds(1);
    r.errPipeClosedAfter = readFromPipe;
    Outcome o;
    EXPECT_NONFATAL_FAILURE(o = runWith(r), "the command outlived its limit of 1 s and was killed");
    EXPECT_TRUE(o.killedAtLimit);
    EXPECT_EQ(o.signal, SIGKILL);
  }
}

// However long a run may take, the runs of a test end within the test's own
// time.
TEST_F(CliTest, ARunIsHeldToWhatTheTestHasLeftOfItsTime) {
  ASSERT_EQ(mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
  testEnds_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  Invocation r;
  r.args = {"fifo"};
  Outcome o;
  EXPECT_NONFATAL_FAILURE(o = runWith(r), "the command outlived its limit of 1 s and was killed");
  EXPECT_TRUE(o.killedAtLimit);
}

// A command that writes without end is killed once it has written more than
// the runner keeps of a stream, with the test failed and told which stream,
// and nothing of it is left in the scratch directory: whether the kernel
// stops the writer at the limit (yes), or the writer takes no notice of the
// failed writes and the runner must kill it, with the process it started.
TEST_F(CliTest, ACommandThatWritesWithoutEndIsKilledAndFailsTheTest) {
  const struct {
    const char* script;
    const char* stream;
    int signal;  // what ended it: the kernel's SIGXFSZ, or the runner's SIGKILL
  } cases[] = {
      {"exec yes", "standard output", SIGXFSZ},
      {"exec yes >&2", "standard error", SIGXFSZ},
      {"trap '' XFSZ; exec 2>/dev/null; while :; do echo y || :; done", "standard output", SIGKILL},
      {"trap '' XFSZ; sh -c 'echo $$ >writer; exec 2>/dev/null; while :; do echo y >&3; done' "
       "3>&2 & wait",
       "standard error", SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Invocation r;
    r.command = {"/bin/sh", "-c", c.script};
    r.captureLimit = 64 << 10;
    r.limit = std::chrono::seconds(10);
    Outcome o;
    EXPECT_NONFATAL_FAILURE(
        o = runWith(r),
        std::string("the command wrote more than 64 KiB to its ") + c.stream + " and was killed");
    EXPECT_TRUE(o.killedAtCapture);
    EXPECT_FALSE(o.killedAtLimit);
    EXPECT_EQ(o.status, -1);
    EXPECT_EQ(o.signal, c.signal);
    EXPECT_EQ(o.out.size() + o.err.size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/.stdout"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/.stderr"));
    const std::string writer = slurp(dir_.path() + "/writer");
    if (!writer.empty()) {
      // The writer the shell started was killed with it: gone, or a zombie
      // that nothing reaps.
      const std::string stat = statOnceEnded(writer, 200);
      EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
      std::filesystem::remove(dir_.path() + "/writer");
    }
  }
}

// A command outlives no test: killed with the test, it dies too.
TEST_F(CliTest, ACommandDiesWithItsTest) {
  const pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    Invocation r;
    r.command = {"/bin/sh", "-c",
                 "echo $$ >command.tmp && mv command.tmp command && exec sleep 60"};
    runBinary(dir_.path(), r);
    _exit(0);
  }
  std::string command;
  for (int tries = 0; tries < 1000 && command.empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    command = slurp(dir_.path() + "/command");
  }
  kill(test, SIGKILL);
  int wstatus;
  ASSERT_EQ(waitpid(test, &wstatus, 0), test);
  ASSERT_FALSE(command.empty()) << "the command never started";
  const std::string stat = statOnceEnded(command, 500);
  EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << stat;
}

// What a command writes up to the limit is kept whole.
TEST_F(CliTest, OutputUpToTheCaptureLimitIsKept) {
  Invocation r;
  r.command = {"/bin/sh", "-c", "head -c 65536 /dev/zero; head -c 65536 /dev/zero >&2"};
  r.captureLimit = 64 << 10;
  Outcome o = runWith(r);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string(65536, '\0'));
  EXPECT_EQ(o.err, std::string(65536, '\0'));
}

// The scratch directories of a test process that was killed before it could
// remove them are removed by the next; those of a live process, another
// user's or another program's, and any with something mounted in it, are
// not.
TEST_F(CliTest, TheScratchDirectoriesOfAKilledTestAreRemovedByTheNext) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  int wstatus;
  ASSERT_EQ(waitpid(ended, &wstatus, 0), ended);
  const std::string dead = "plumbline-" + std::to_string(ended) + "-";
  const std::string live = "plumbline-" + std::to_string(getpid()) + "-abc123";
  for (const std::string& removed : {dead + "abc123", dead + "py_8char"}) {
    write(removed + "/.stdout", "y\n");
    write(removed + "/.brindle/ROADMAP.md", "# Roadmap\n");
  }
  const std::set<std::string> kept = {
      live,           "plumbline-12x-abc123", "plumbline-abc123", "plumbline-bench-abc123",
      dead + "ab_12", dead + "abc.12"};
  for (const std::string& name : kept) write(name + "/f", "");
  write(dead + "a_file", "not a directory");
  std::set<std::string> left = kept;
  left.insert(dead + "a_file");
  // As root, where the kernel lets it, one with a file system mounted in it.
  const std::string mountPoint = dir_.path() + "/" + dead + "mounted/proc";
  std::filesystem::create_directories(mountPoint);
  const bool mounted = mount("none", mountPoint.c_str(), "tmpfs", 0, nullptr) == 0;
  if (mounted) {
    write(dead + "mounted/proc/f", "");
    left.insert(dead + "mounted");
  }

  removeOrphanedTempDirs(dir_.path());
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    found.insert(entry.path().filename().string());
  }
  if (mounted) {
    EXPECT_TRUE(std::filesystem::exists(mountPoint + "/f"));
    umount(mountPoint.c_str());
  } else {
    found.erase(dead + "mounted");
  }
  EXPECT_EQ(found, left);
}

TEST_F(CliTest, AFullStandardOutputKeepsTheStatus) {
  writeConsistentProject();
  Invocation r;
  r.args = {};
  r.outPath = "/dev/full";
  Outcome o = runWith(r);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
}

}  // namespace
