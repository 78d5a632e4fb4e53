// Runs a built command in a scratch directory and captures its exit status and
// the exact bytes it writes, for the black-box tests. The command's standard
// input is /dev/null; its environment is the test's own unless told otherwise.
// In a build for another architecture it runs under the build's emulator. A
// command that outlives its time limit is killed, with all it started, and
// fails the test.
#ifndef PLUMBLINE_TESTS_BINARY_RUNNER_H_
#define PLUMBLINE_TESTS_BINARY_RUNNER_H_

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

#define DASH "\xe2\x80\x94"

struct Outcome {
  int status = -1;             // the exit status, or -1 when killed
  int signal = 0;              // the signal that killed it
  bool killedAtLimit = false;  // it outlived its time limit
  long maxRssKiB = 0;          // the most memory it held at once
  std::string out, err;
};

enum class Sigpipe { kDefault, kIgnored, kBlocked };

struct Invocation {
  std::vector<std::string> args;
  std::string outPath;  // where standard output goes; empty: captured
  bool closedOutPipe = false;
  bool closedErrPipe = false;
  std::size_t errPipeClosedAfter = 0;  // when > 0, standard error is a pipe whose
                                       // reader closes it after this many bytes
  Sigpipe sigpipe = Sigpipe::kDefault;
  std::string binary;                // empty: PLUMBLINE_BINARY
  std::vector<std::string> command;  // run the binary through this, e.g. a tracer and its options
  bool emptyEnvironment = false;     // start from no variables rather than the test's own
  std::vector<std::string> env;      // NAME=VALUE entries added to (or replacing) the above
  int user = -1;                     // when >= 0, run as this user id and group id
  rlim_t addressSpace = 0;           // when > 0, the command's RLIMIT_AS, set before exec
  // How long it may run before it is killed: far longer than the slowest run
  // of the tests takes under the slowest emulator (a table of 2 GiB), and
  // less than a test's own limit of 120 s, so that it is the runner that says
  // which command hung.
  std::chrono::seconds limit{90};
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A pipe whose reading end is already closed.
inline int brokenPipe() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  close(fds[0]);
  return fds[1];
}

// The test's own variables that the command inherits, as NAME=VALUE entries:
// none when it starts from an empty environment, and never one that the
// invocation sets itself.
inline std::vector<std::string> inheritedEnvironmentFor(const Invocation& r) {
  std::vector<std::string> entries;
  auto overridden = [&r](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& e : r.env) {
      if (e.compare(0, name.size(), name) == 0) return true;
    }
    return false;
  };
  if (!r.emptyEnvironment) {
    for (char** e = environ; *e != nullptr; ++e) {
      if (!overridden(*e)) entries.emplace_back(*e);
    }
  }
  return entries;
}

// The environment the command starts with, as NAME=VALUE entries.
inline std::vector<std::string> environmentFor(const Invocation& r) {
  std::vector<std::string> entries = inheritedEnvironmentFor(r);
  entries.insert(entries.end(), r.env.begin(), r.env.end());
  return entries;
}

// The program that runs the build's binaries, with its options, as words
// separated by spaces: in a build for another architecture the emulator
// (qemu-user, from CMAKE_CROSSCOMPILING_EMULATOR), and natively nothing. The
// kernel runs a foreign binary only through a binfmt handler, which belongs to
// the whole machine, so the tests name the emulator themselves.
#ifndef PLUMBLINE_EMULATOR
#define PLUMBLINE_EMULATOR ""
#endif

inline std::vector<std::string> emulatorWords() {
  std::vector<std::string> words;
  std::istringstream in(PLUMBLINE_EMULATOR);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

inline bool underEmulator() { return !emulatorWords().empty(); }

// What to execute, and the environment to execute it in.
struct Launch {
  std::vector<std::string> argv, envp;
};

// Natively: the invocation's command, then the binary and its arguments, in
// the environment above. Under the emulator, the emulator comes before the
// binary, and the variables the invocation sets reach the emulated command
// through qemu's -E rather than the emulator's own environment, which the
// emulated command inherits too: a preload library in LD_PRELOAD must be
// loaded by the command's dynamic loader, not by the emulator's. -E splits
// its value at commas and cannot set an entry without "=", so such an entry
// stays in the emulator's environment: qemu passes one with a comma on, and
// drops one without "=".
inline Launch launchFor(const Invocation& r, const std::string& binary) {
  Launch l;
  l.argv = r.command;
  const std::vector<std::string> emulator = emulatorWords();
  if (emulator.empty()) {
    l.envp = environmentFor(r);
  } else {
    l.argv.insert(l.argv.end(), emulator.begin(), emulator.end());
    l.envp = inheritedEnvironmentFor(r);
    for (const std::string& e : r.env) {
      if (e.find('=') == std::string::npos || e.find(',') != std::string::npos) {
        l.envp.push_back(e);
      } else {
        l.argv.insert(l.argv.end(), {"-E", e});
      }
    }
  }
  l.argv.push_back(binary);
  l.argv.insert(l.argv.end(), r.args.begin(), r.args.end());
  return l;
}

// The time left until `deadline` in milliseconds, 0 once it has passed.
inline int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Waits for the child `pid` until `deadline`; whether it ended in time. The
// kernel says when it ends through a descriptor of the process (pidfd_open),
// which poll() waits on with the time left. Where the kernel or the emulator
// has none, it is looked at after ever longer naps instead. SIGCHLD would
// not serve: another thread of the test (a FIFO's writer) may take it.
inline bool waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, int& wstatus,
                      struct rusage& usage) {
#ifdef SYS_pidfd_open
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process >= 0) {
    struct pollfd ended = {process, POLLIN, 0};
    int polled;
    while ((polled = poll(&ended, 1, millisecondsUntil(deadline))) < 0 && errno == EINTR) {
    }
    close(process);
    if (polled == 0) return false;
    while (wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    return true;
  }
#endif
  std::chrono::microseconds nap{20};
  for (;;) {
    const pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nap, deadline - now));
    nap = std::min<std::chrono::microseconds>(nap * 3 / 2, std::chrono::milliseconds(5));
  }
}

// Runs the command in `dir`; its standard output and standard error go to
// files there that are read back and removed.
inline Outcome runBinary(const std::string& dir, const Invocation& r) {
  const std::string outFile = dir + "/.stdout", errFile = dir + "/.stderr";
  const int outPipe = r.closedOutPipe ? brokenPipe() : -1;
  const int errPipe = r.closedErrPipe ? brokenPipe() : -1;
  int errReader[2] = {-1, -1};
  if (r.errPipeClosedAfter > 0 && pipe(errReader) != 0) return {};
#ifdef PLUMBLINE_BINARY
  const std::string binary = r.binary.empty() ? PLUMBLINE_BINARY : r.binary;
#else
  const std::string binary = r.binary;
#endif
  Launch launch = launchFor(r, binary);
  const bool emulated = underEmulator();
  std::vector<char*> argv;
  for (std::string& w : launch.argv) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : launch.envp) envp.push_back(e.data());
  envp.push_back(nullptr);

  const auto deadline = std::chrono::steady_clock::now() + r.limit;
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own, so that the emulator or tracer and all they start
    // are killed together.
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(99);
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
    int err = errPipe >= 0        ? errPipe
              : errReader[1] >= 0 ? errReader[1]
                                  : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errReader[0] >= 0) close(errReader[0]);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (r.user >= 0) {
      const auto id = static_cast<uid_t>(r.user);
      if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(97);
      // Natively the kernel refuses to execute a binary that this user cannot
      // reach; under the emulator it is the emulator that is executed, and it
      // then fails to read the binary. Both are the same failure.
      if (emulated && access(binary.c_str(), R_OK) != 0) _exit(98);
    }
    if (r.addressSpace > 0) {
      const struct rlimit limit = {r.addressSpace, r.addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(96);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(98);
  }
  if (outPipe >= 0) close(outPipe);
  if (errPipe >= 0) close(errPipe);
  // The parent sets the group too, so that it is there before the kill,
  // however soon that comes.
  setpgid(pid, pid);
  bool inTime = true;
  std::string readFromPipe;
  if (errReader[0] >= 0) {
    close(errReader[1]);
    char bytes[4096];
    while (readFromPipe.size() < r.errPipeClosedAfter) {
      struct pollfd ready = {errReader[0], POLLIN, 0};
      const int polled = poll(&ready, 1, millisecondsUntil(deadline));
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) {
        inTime = false;
        break;
      }
      const ssize_t n = read(errReader[0], bytes,
                             std::min(sizeof(bytes), r.errPipeClosedAfter - readFromPipe.size()));
      if (n <= 0) break;
      readFromPipe.append(bytes, static_cast<std::size_t>(n));
    }
    close(errReader[0]);
  }
  int wstatus = 0;
  struct rusage usage {};
  if (inTime) inTime = waitUntil(pid, deadline, wstatus, usage);
  if (!inTime) {
    kill(-pid, SIGKILL);
    while (wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    std::string command;
    for (const std::string& w : launch.argv) command += " " + w;
    ADD_FAILURE() << "the command outlived its limit of " << r.limit.count()
                  << " s and was killed:" << command;
  }
  Outcome o;
  o.killedAtLimit = !inTime;
  o.maxRssKiB = usage.ru_maxrss;
  if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
  if (r.outPath.empty() && outPipe < 0) o.out = slurp(outFile);
  if (errPipe < 0 && errReader[0] < 0) o.err = slurp(errFile);
  if (errReader[0] >= 0) o.err = readFromPipe;
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return o;
}

// A fixture with a scratch directory to run the command in.
class BinaryTest : public ::testing::Test {
 protected:
  Outcome runWith(const Invocation& r) { return runBinary(dir_.path(), r); }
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

  TempDir dir_;
};

inline constexpr char kTypicalReport[] =
    "requirements drift detected (1):\n"
    "  REQ-7: status=Pending, expected=Complete (direction=forward)\n";

#endif  // PLUMBLINE_TESTS_BINARY_RUNNER_H_
