// Runs a built command in a scratch directory and captures its exit status and
// the exact bytes it writes, for the black-box tests. The command's standard
// input is /dev/null; its environment is the test's own unless told otherwise.
// In a build for another architecture it runs under the build's emulator. A
// command that outlives its time limit, or writes more than the runner keeps
// of a stream, is killed, with all it started, and fails the test; one whose
// test is killed dies with it.
#ifndef PLUMBLINE_TESTS_BINARY_RUNNER_H_
#define PLUMBLINE_TESTS_BINARY_RUNNER_H_

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

#define DASH "\xe2\x80\x94"

struct Outcome {
  int status = -1;               // the exit status, or -1 when killed
  int signal = 0;                // the signal that killed it
  bool killedAtLimit = false;    // it outlived its time limit
  bool killedAtCapture = false;  // it wrote more than the runner keeps of a stream
  long maxRssKiB = 0;            // the most memory it held at once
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
  // How much of standard output and of standard error the runner keeps: far
  // more than any report the tests make, and little enough that a command
  // which writes without end fills neither the disk nor the memory. Past it
  // the command is killed; what it wrote to that stream is not kept.
  std::size_t captureLimit = std::size_t{256} << 20;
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

// Watches a child until it ends, without reaping it: until it is reaped its
// process id stays its own and so does its group's, which may then be killed
// whatever it has become. The kernel says when it ends through a descriptor
// of the process (pidfd_open), which poll() waits on with the time left.
// Where the kernel or the emulator has none, it is looked at after ever
// longer naps instead. SIGCHLD would not serve: another thread of the test (a
// FIFO's writer) may take it.
class ChildWatch {
 public:
  explicit ChildWatch(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    process_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
  }
  ~ChildWatch() {
    if (process_ >= 0) close(process_);
  }
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;

  // Waits until the child ends or `until` passes; whether it has ended.
  bool endedBy(std::chrono::steady_clock::time_point until) {
    if (process_ >= 0) {
      struct pollfd ended = {process_, POLLIN, 0};
      int polled;
      while ((polled = poll(&ended, 1, millisecondsUntil(until))) < 0 && errno == EINTR) {
      }
      return polled != 0;
    }
    for (;;) {
      siginfo_t info{};
      const int looked = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
      if ((looked == 0 && info.si_pid == pid_) || (looked < 0 && errno != EINTR)) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) return false;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nap_, until - now));
      nap_ = std::min<std::chrono::microseconds>(nap_ * 3 / 2, std::chrono::milliseconds(5));
    }
  }

  // Reaps the ended child, taking its status and what it used.
  void reap(int& wstatus, struct rusage& usage) const {
    while (wait4(pid_, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
  }

 private:
  pid_t pid_;
  int process_ = -1;
  std::chrono::microseconds nap_{20};
};

// An amount of bytes as a reader takes it in: "256 MiB", "64 KiB", "100 bytes".
inline std::string bytesInWords(std::size_t n) {
  if (n > 0 && n % (std::size_t{1} << 20) == 0) return std::to_string(n >> 20) + " MiB";
  if (n > 0 && n % 1024 == 0) return std::to_string(n >> 10) + " KiB";
  return std::to_string(n) + " bytes";
}

// Whether the file open at `fd` holds more than `limit` bytes.
inline bool holdsMoreThan(int fd, std::size_t limit) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > limit;
}

// Runs the command in `dir`; its standard output and standard error go to
// files there that are read back and removed. The kernel holds each file the
// command writes to a byte past the capture limit (RLIMIT_FSIZE: the write
// past it fails, with SIGXFSZ), and the runner, looking at the two files
// every few milliseconds and when the command ends, kills the command's group
// once either holds that byte. Should the test itself be killed, the kernel
// kills the command too (PR_SET_PDEATHSIG).
inline Outcome runBinary(const std::string& dir, const Invocation& r) {
  const std::string outFile = dir + "/.stdout", errFile = dir + "/.stderr";
  const int outPipe = r.closedOutPipe ? brokenPipe() : -1;
  const int errPipe = r.closedErrPipe ? brokenPipe() : -1;
  int errReader[2] = {-1, -1};
  if (r.errPipeClosedAfter > 0 && pipe(errReader) != 0) return {};
  // The files that capture the streams, opened here so that the runner can
  // see how much the command has written to them.
  const bool capturesOut = r.outPath.empty() && outPipe < 0;
  const bool capturesErr = errPipe < 0 && errReader[0] < 0;
  const int outCapture =
      capturesOut ? open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
  const int errCapture =
      capturesErr ? open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
  if ((capturesOut && outCapture < 0) || (capturesErr && errCapture < 0)) {
    ADD_FAILURE() << "cannot make the files that capture the command's output in " << dir;
    return {};
  }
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
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // A group of its own, so that the emulator or tracer and all they start
    // are killed together.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(96);
    struct rlimit fileSize;
    const rlim_t mostWritten = static_cast<rlim_t>(r.captureLimit) + 1;
    if (getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_max > mostWritten) {
      fileSize.rlim_cur = fileSize.rlim_max = mostWritten;
      setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    signal(SIGXFSZ, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(99);
    if (r.sigpipe == Sigpipe::kIgnored) signal(SIGPIPE, SIG_IGN);
    if (r.sigpipe == Sigpipe::kBlocked) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGPIPE);
      sigprocmask(SIG_BLOCK, &set, nullptr);
    }
    int in = open("/dev/null", O_RDONLY);
    int out = outPipe >= 0      ? outPipe
              : outCapture >= 0 ? outCapture
                                : open(r.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = errPipe >= 0 ? errPipe : errReader[1] >= 0 ? errReader[1] : errCapture;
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
  ChildWatch child(pid);

  // The stream that holds more than the runner keeps, if any.
  auto overflowed = [&]() -> const char* {
    if (holdsMoreThan(outCapture, r.captureLimit)) return "standard output";
    if (holdsMoreThan(errCapture, r.captureLimit)) return "standard error";
    return nullptr;
  };
  // When next to look at the captures and the clock.
  auto nextLook = [deadline] {
    return std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
  };
  const char* tooLong = nullptr;
  bool inTime = true;
  std::string readFromPipe;
  if (errReader[0] >= 0) {
    close(errReader[1]);
    char bytes[4096];
    while (readFromPipe.size() < r.errPipeClosedAfter) {
      struct pollfd ready = {errReader[0], POLLIN, 0};
      const int polled = poll(&ready, 1, millisecondsUntil(nextLook()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled == 0) {
        if ((tooLong = overflowed()) != nullptr) break;
        if (std::chrono::steady_clock::now() >= deadline) inTime = false;
        if (!inTime) break;
        continue;
      }
      const ssize_t n = read(errReader[0], bytes,
                             std::min(sizeof(bytes), r.errPipeClosedAfter - readFromPipe.size()));
      if (n <= 0) break;
      readFromPipe.append(bytes, static_cast<std::size_t>(n));
    }
    close(errReader[0]);
  }
  while (inTime && tooLong == nullptr && !child.endedBy(nextLook())) {
    tooLong = overflowed();
    if (std::chrono::steady_clock::now() >= deadline) inTime = false;
  }
  // A command that the kernel stopped at the capture limit has ended by now.
  if (inTime && tooLong == nullptr) tooLong = overflowed();
  if (!inTime || tooLong != nullptr) kill(-pid, SIGKILL);
  int wstatus = 0;
  struct rusage usage {};
  child.reap(wstatus, usage);
  if (outCapture >= 0) close(outCapture);
  if (errCapture >= 0) close(errCapture);

  std::string command;
  for (const std::string& w : launch.argv) command += " " + w;
  if (tooLong != nullptr) {
    ADD_FAILURE() << "the command wrote more than " << bytesInWords(r.captureLimit) << " to its "
                  << tooLong << " and was killed:" << command;
  } else if (!inTime) {
    ADD_FAILURE() << "the command outlived its limit of " << r.limit.count()
                  << " s and was killed:" << command;
  }
  Outcome o;
  o.killedAtLimit = !inTime && tooLong == nullptr;
  o.killedAtCapture = tooLong != nullptr;
  o.maxRssKiB = usage.ru_maxrss;
  if (WIFEXITED(wstatus)) o.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
  // What a stream held past the limit is not read back.
  auto readBack = [&r](const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return !error && size <= r.captureLimit ? slurp(path) : std::string();
  };
  if (capturesOut) o.out = readBack(outFile);
  if (capturesErr) o.err = readBack(errFile);
  if (errReader[0] >= 0) o.err = readFromPipe;
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return o;
}

// A fixture with a scratch directory to run the command in.
class BinaryTest : public ::testing::Test {
 protected:
  // Each run gets its own limit, but no more than the test has left of its
  // time, so that a test whose runs all hang still ends before CTest's limit
  // for it (120 s) kills it, and it is the runner that says which command
  // hung.
  Outcome runWith(Invocation r) {
    const auto left =
        std::chrono::floor<std::chrono::seconds>(testEnds_ - std::chrono::steady_clock::now());
    r.limit = std::clamp(left, std::chrono::seconds(1), r.limit);
    return runBinary(dir_.path(), r);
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

  TempDir dir_;
  // When the runs of the test must have ended.
  std::chrono::steady_clock::time_point testEnds_ =
      std::chrono::steady_clock::now() + std::chrono::seconds(100);
};

inline constexpr char kTypicalReport[] =
    "requirements drift detected (1):\n"
    "  REQ-7: status=Pending, expected=Complete (direction=forward)\n";

#endif  // PLUMBLINE_TESTS_BINARY_RUNNER_H_
