// Runs the built command in a scratch directory and checks its exit status and
// the exact bytes it writes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

#define DASH "\xe2\x80\x94"

struct Outcome {
  int status = -1;  // the exit status, or -1 when killed
  int signal = 0;   // the signal that killed it
  std::string out, err;
};

enum class Sigpipe { kDefault, kIgnored, kBlocked };

struct Invocation {
  std::vector<std::string> args;
  std::string outPath;  // where standard output goes; empty: captured
  bool closedOutPipe = false;
  bool closedErrPipe = false;
  Sigpipe sigpipe = Sigpipe::kDefault;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A pipe whose reading end is already closed.
int brokenPipe() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  close(fds[0]);
  return fds[1];
}

class CliTest : public ::testing::Test {
 protected:
  Outcome runWith(const Invocation& r) {
    const std::string outFile = dir_.path() + "/.stdout", errFile = dir_.path() + "/.stderr";
    const int outPipe = r.closedOutPipe ? brokenPipe() : -1;
    const int errPipe = r.closedErrPipe ? brokenPipe() : -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PLUMBLINE_BINARY));
    for (const std::string& a : r.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.path().c_str()) != 0) _exit(99);
      if (r.sigpipe == Sigpipe::kIgnored) signal(SIGPIPE, SIG_IGN);
      if (r.sigpipe == Sigpipe::kBlocked) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        sigprocmask(SIG_BLOCK, &set, nullptr);
      }
      int in = open("/dev/null", O_RDONLY);
      int out = outPipe >= 0 ? outPipe
                             : open(r.outPath.empty() ? outFile.c_str() : r.outPath.c_str(),
                                    O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = errPipe >= 0 ? errPipe : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      execv(argv[0], argv.data());
      _exit(98);
    }
    if (outPipe >= 0) close(outPipe);
    if (errPipe >= 0) close(errPipe);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Outcome o;
    if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
    if (r.outPath.empty() && outPipe < 0) o.out = slurp(outFile);
    if (errPipe < 0) o.err = slurp(errFile);
    unlink(outFile.c_str());
    unlink(errFile.c_str());
    return o;
  }
  Outcome run(std::vector<std::string> args) {
    Invocation r;
    r.args = std::move(args);
    return runWith(r);
  }

  void write(const std::string& name, const std::string& text) { dir_.write(name, text); }

  // The typical project: milestones v0.1 and v0.2 COMPLETE, 14 rows, one of
  // which (REQ-7) names v0.2 but is still Pending.
  void writeTypicalProject() {
    write(".brindle/ROADMAP.md",
          "# Roadmap\n\n"
          "## Milestone v0.1: Reader " DASH
          " COMPLETE\n\nRead the files.\n\n"
          "## Milestone v0.2: Checker " DASH
          " **COMPLETE**\n\n"
          "## Milestone v0.3: Packaging " DASH " in progress\n");
    std::string table =
        "# Requirements\n\n| ID | Description | Phase | Status |\n|----|----|----|----|\n";
    for (int i = 1; i <= 14; ++i) {
      const char* phase = i <= 5 ? "v0.1" : i <= 10 ? "v0.2" : "v0.3";
      const char* status = i <= 10 && i != 7 ? "Complete" : "Pending";
      table += "| REQ-" + std::to_string(i) + " | Item | " + phase + " | " + status + " |\n";
    }
    write(".brindle/REQUIREMENTS.md", table);
  }

  void writeConsistentProject() {
    write(".brindle/ROADMAP.md", "## Milestone v0.1: A " DASH " COMPLETE\n");
    write(".brindle/REQUIREMENTS.md",
          "| REQ-1 | A | v0.1 | Complete |\n| REQ-2 | B | v0.2 | Pending |\n");
  }

  TempDir dir_;
};

const char kTypicalReport[] =
    "requirements drift detected (1):\n"
    "  REQ-7: status=Pending, expected=Complete (direction=forward)\n";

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

TEST_F(CliTest, ArgumentsArePositionalPathsAndExtrasAreIgnored) {
  writeTypicalProject();
  write("road.md", "## Milestone v0.3: C " DASH " COMPLETE\n");
  write("table.md", "| REQ-1 | A | v0.3 | Complete |\n");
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
