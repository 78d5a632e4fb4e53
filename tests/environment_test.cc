// The command keeps to itself: its outcome does not depend on the
// environment, it looks up no variable, and it touches no file but its two
// documents (read-only), no network, and no descriptor but its outputs.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "fault_injection.h"

namespace {

#define CAPITAL_I_WITH_DOT "\xc4\xb0"
#define DOTLESS_I "\xc4\xb1"

class EnvironmentTest : public BinaryTest {
 protected:
  void SetUp() override {
    write("r.md", "## Milestone v0.1: A " DASH " COMPLETE\n");
    // Statuses in odd letter cases count; a Turkish capital or dotless i in
    // place of the i of Pending never does, whatever the locale.
    write("drift.md",
          "| REQ-1 | A | v0.1 | cOmPlEtE |\n"
          "| REQ-2 | B | v0.1 | PENDING |\n"
          "| REQ-3 | C | v0.2 | cOmPlEtE |\n"
          "| REQ-4 | D | v0.2 | PENDING |\n"
          "| REQ-5 | E | v0.1 | PEND" CAPITAL_I_WITH_DOT
          "NG |\n"
          "| REQ-6 | F | v0.1 | pend" DOTLESS_I "ng |\n");
    write("ok.md",
          "| REQ-1 | A | v0.1 | cOmPlEtE |\n"
          "| REQ-2 | B | v0.2 | PENDING |\n"
          "| REQ-3 | C | v0.1 | Pend" CAPITAL_I_WITH_DOT "ng |\n");
  }

  struct Expected {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };

  static std::vector<Expected> outcomes() {
    return {
        {{"r.md", "drift.md"},
         1,
         "",
         "requirements drift detected (2):\n"
         "  REQ-2: status=Pending, expected=Complete (direction=forward)\n"
         "  REQ-3: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
         "(direction=reverse)\n"},
        {{"r.md", "ok.md"}, 0, "\xe2\x9c\x93 2 requirements consistent with roadmap\n", ""},
        {{"r.md", "missing.md"},
         2,
         "",
         "plumbline: parse requirements \"missing.md\": open missing.md: no such file or "
         "directory\n"},
    };
  }
};

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Variables that steer the C library, locales and other programs, a very large
// one and an entry without a value.
std::vector<std::string> hostileEnvironment(const std::string& locale) {
  return {
      "LC_ALL=" + locale,
      "LANG=" + locale,
      "LC_CTYPE=" + locale,
      "LC_MESSAGES=" + locale,
      "LANGUAGE=tr",
      "POSIXLY_CORRECT=1",
      "MALLOC_PERTURB_=165",
      "MALLOC_CHECK_=3",
      "HOME=/nonexistent",
      "PWD=/nonexistent",
      "TMPDIR=/nonexistent",
      "PLUMBLINE_FAULT_OP=read",
      "PLUMBLINE_FAULT_ERRNO=5",
      "HUGE=" + std::string(100 * 1024, 'x'),
      "NO_EQUALS_SIGN",
  };
}

TEST_F(EnvironmentTest, TheOutcomeIsTheSameInAnyEnvironment) {
  struct Environment {
    const char* what;
    bool empty;
    std::vector<std::string> env;
  };
  const Environment environments[] = {
      {"inherited", false, {}},
      {"empty", true, {}},
      {"hostile, Turkish", true, hostileEnvironment("tr_TR.UTF-8")},
      {"hostile, C.UTF-8", false, hostileEnvironment("C.UTF-8")},
  };
  for (const Environment& e : environments) {
    for (const Expected& x : outcomes()) {
      Invocation r;
      r.args = x.args;
      r.emptyEnvironment = e.empty;
      r.env = e.env;
      Outcome o = runWith(r);
      EXPECT_EQ(o.status, x.status) << e.what << " " << x.args[1];
      EXPECT_EQ(o.out, x.out) << e.what << " " << x.args[1];
      EXPECT_EQ(o.err, x.err) << e.what << " " << x.args[1];
    }
  }
}

// Under the fault injection library, which logs every getenv and
// secure_getenv call that reaches the C library from outside it.
TEST_F(EnvironmentTest, NoVariableIsLookedUp) {
  const std::string logPath = dir_.path() + "/.log";
  for (const Expected& x : outcomes()) {
    unlink(logPath.c_str());
    Invocation r = underFault({}, logPath, x.args);
    for (const std::string& entry : hostileEnvironment("tr_TR.UTF-8")) {
      if (!startsWith(entry, "PLUMBLINE_FAULT_")) r.env.push_back(entry);
    }
    Outcome o = runWith(r);
    EXPECT_EQ(o.status, x.status) << x.args[1];
    const std::string log = withoutRuntimeStartUp(slurp(logPath));
    EXPECT_EQ(log.find("getenv"), std::string::npos) << log;
    EXPECT_EQ(log, "open r.md\nopen " + x.args[1] + "\n");
  }
}

// Whether this build has AddressSanitizer, whose runtime opens and reads files
// of its own in the command, and cannot run under a tracer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The strace binary on the search path, or empty.
std::string findStrace() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The command under strace, where strace can see its calls and only its:
// the test is skipped otherwise.
class TracedTest : public EnvironmentTest {
 protected:
  void SetUp() override {
    EnvironmentTest::SetUp();
    if (kSanitized) GTEST_SKIP() << "the sanitizer runtime makes calls of its own";
    if (underEmulator())
      GTEST_SKIP() << "strace would see the emulator's calls besides the command's";
    strace_ = findStrace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed";
    Invocation probe;
    probe.binary = "/bin/true";
    probe.command = {strace_, "-o", "/dev/null"};
    if (runWith(probe).status != 0) GTEST_SKIP() << "tracing is not permitted here";
  }

  std::string strace_;
};

// One traced system call, "name(arguments) = result", without the process id
// and without the spaces that strace lines the results of short calls up
// with.
std::vector<std::string> tracedCalls(const std::string& log) {
  std::vector<std::string> calls;
  std::stringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t start = line.find_first_not_of("0123456789 ");
    if (start == std::string::npos) continue;
    std::string call = line.substr(start);
    const std::size_t result = call.rfind(") ");
    const std::size_t equals = call.find_first_not_of(' ', result + 1);
    if (result != std::string::npos && equals != std::string::npos && call[equals] == '=') {
      call.erase(result + 2, equals - result - 2);
    }
    calls.push_back(call);
  }
  return calls;
}

// What the dynamic loader and the C library's start-up do before main: look
// for a preload list, open the library cache and the shared libraries
// read-only, look at what they opened and close it, and in a static binary find the
// binary's own path (glibc up to 2.36 with readlink, 2.41 with readlinkat),
// which it keeps for libraries loaded later; the command loads none and never
// asks for its own path, so that cannot change what it reads or prints.
bool isStartUp(const std::string& call) {
  if (startsWith(call, "access(\"/etc/ld.so.preload\", R_OK)")) return true;
  if (startsWith(call, "readlink(\"/proc/self/exe\", ")) return true;
  if (startsWith(call, "readlinkat(AT_FDCWD, \"/proc/self/exe\", ")) return true;
  if (startsWith(call, "close(")) return true;  // what it opened: nothing else is open yet
  if (startsWith(call, "newfstatat(") && call.find(", \"\", ") != std::string::npos &&
      call.find("AT_EMPTY_PATH") != std::string::npos) {
    return true;
  }
  const std::string open = "openat(AT_FDCWD, \"";
  if (!startsWith(call, open)) return false;
  const std::size_t end = call.find("\", O_RDONLY|O_CLOEXEC)", open.size());
  if (end == std::string::npos) return false;
  const std::string path = call.substr(open.size(), end - open.size());
  return path == "/etc/ld.so.cache" || path.find(".so") != std::string::npos;
}

TEST_F(TracedTest, ItOpensOnlyItsDocumentsReadOnlyAndWritesOnlyItsOutputs) {
  const std::string tracePath = dir_.path() + "/.trace";
  for (const Expected& x : outcomes()) {
    Invocation r;
    r.command = {strace_, "-f", "-e", "trace=%file,%network,write,close", "-o", tracePath};
    r.args = x.args;
    Outcome o = runWith(r);
    EXPECT_EQ(o.status, x.status) << x.args[1];
    EXPECT_EQ(o.out, x.out) << x.args[1];
    EXPECT_EQ(o.err, x.err) << x.args[1];

    const std::vector<std::string> calls = tracedCalls(slurp(tracePath));
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(startsWith(calls.front(), "execve(\"" PLUMBLINE_BINARY "\", ")) << calls.front();
    // The opens and closes of the documents, in order.
    std::vector<std::string> documents, unexpected;
    bool writing = false;
    for (std::size_t i = 1; i < calls.size(); ++i) {
      const std::string& call = calls[i];
      if (startsWith(call, "+++ exited with ")) continue;
      if (startsWith(call, "write(1, ") || startsWith(call, "write(2, ")) {
        writing = true;
        continue;
      }
      if (documents.empty() && !writing && isStartUp(call)) continue;
      if (!writing && (startsWith(call, "openat(AT_FDCWD, \"") || startsWith(call, "close("))) {
        documents.push_back(call);
        continue;
      }
      unexpected.push_back(call);
    }
    EXPECT_EQ(unexpected, std::vector<std::string>{}) << x.args[1];
    // One document open at a time: the roadmap is closed before the table is
    // opened, which then gets the same descriptor, and the table is closed
    // before anything is written. A 32-bit command asks for large-file
    // support as it opens (O_LARGEFILE); a 64-bit one has it without asking.
    ASSERT_FALSE(documents.empty());
    const std::string fd = documents[0].substr(documents[0].rfind(" = ") + 3);
    const std::string flags =
        sizeof(long) == 4 ? "O_RDONLY|O_LARGEFILE|O_CLOEXEC" : "O_RDONLY|O_CLOEXEC";
    auto opened = [&flags](const std::string& path, const std::string& result) {
      return "openat(AT_FDCWD, \"" + path + "\", " + flags + ") = " + result;
    };
    std::vector<std::string> want = {opened("r.md", fd), "close(" + fd + ") = 0"};
    if (x.status == 2) {
      want.push_back(opened(x.args[1], "-1 ENOENT (No such file or directory)"));
    } else {
      want.insert(want.end(), {opened(x.args[1], fd), "close(" + fd + ") = 0"});
    }
    EXPECT_EQ(documents, want) << x.args[1];
  }
}

// Once the C library's start-up is done, a run asks the system for its read
// buffer (its one mapping, of 1 MiB and a guard page on either side) and then
// for nothing but to open, read and close its documents, write its outputs
// and exit: no heap that grows, no look at a descriptor, and no other memory
// but, where many rows drift, the report's reservation of address space
// (MAP_NORESERVE), given back once its lines are written. A run costs what
// these calls cost beyond starting a program.
TEST_F(TracedTest, ItMapsItsReadBufferAndThenOnlyReadsWritesAndExits) {
  const std::string tracePath = dir_.path() + "/.trace";
  const std::string buffer = "NULL, " + std::to_string(4096 + (1 << 20) + 4096) +
                             ", PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1, 0) = ";
  for (const Expected& x : outcomes()) {
    Invocation r;
    r.command = {strace_, "-o", tracePath};
    r.args = x.args;
    Outcome o = runWith(r);
    EXPECT_EQ(o.status, x.status) << x.args[1];
    EXPECT_EQ(o.err, x.err) << x.args[1];

    const std::vector<std::string> calls = tracedCalls(slurp(tracePath));
    std::size_t mapped = 0;
    while (mapped < calls.size() && !startsWith(calls[mapped], "mmap(" + buffer) &&
           !startsWith(calls[mapped], "mmap2(" + buffer)) {
      ++mapped;
    }
    ASSERT_LT(mapped, calls.size()) << "no mapping of the read buffer, " << x.args[1];
    std::vector<std::string> unexpected;
    std::string report;  // the address of the report's mapping, once made
    for (std::size_t i = mapped + 1; i < calls.size(); ++i) {
      const std::string& call = calls[i];
      bool expected = false;
      for (const char* name : {"openat(", "read(", "close(", "write(", "exit_group(", "+++ "}) {
        expected = expected || startsWith(call, name);
      }
      const bool reserves =
          call.find(
              ", PROT_READ|PROT_WRITE, "
              "MAP_PRIVATE|MAP_ANONYMOUS|MAP_NORESERVE, -1, 0) = ") != std::string::npos;
      if (x.status == 1 && report.empty() && reserves && startsWith(call, "mmap")) {
        report = call.substr(call.rfind(" = ") + 3);
        expected = true;
      } else if (!report.empty() && startsWith(call, "munmap(" + report + ", ")) {
        report = "given back";
        expected = true;
      }
      if (!expected) unexpected.push_back(call);
    }
    EXPECT_TRUE(report.empty() || report == "given back") << x.args[1];
    EXPECT_EQ(unexpected, std::vector<std::string>{}) << x.args[1];
  }
}

}  // namespace
