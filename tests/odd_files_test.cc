// Documents that are not plain files, and paths that cannot be opened: each
// is read like a file or gives its one error line.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "binary_runner.h"

namespace {

class OddFilesTest : public BinaryTest {
 protected:
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
};

// Writes `content` to the FIFO at `path` once a reader has opened it, giving
// up after ten seconds without one. A reader that goes away early ends the
// writing with EPIPE: SIGPIPE is blocked in this thread.
void feedFifo(const std::string& path, const std::string& content) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  int fd = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);
  for (std::size_t at = 0; at < content.size();) {
    const ssize_t n =
        ::write(fd, content.data() + at, std::min<std::size_t>(4000, content.size() - at));
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  close(fd);
}

// Both documents come through FIFOs, larger than a pipe holds, with the
// heading and the row that decide the outcome at their very ends.
TEST_F(OddFilesTest, FifosAreReadToTheirEnd) {
  ASSERT_EQ(mkfifo(path("road").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(path("table").c_str(), 0600), 0);
  std::string prose;
  for (int i = 0; i < 5000; ++i)
    prose += "Some words about the plan, line " + std::to_string(i) + ".\n";
  const std::string roadmap = prose + "## Milestone v0.2: B " DASH " COMPLETE";
  const std::string table =
      "| REQ-1 | A | v0.1 | Pending |\n" + prose + "| REQ-2 | B | v0.2 | Pending |";
  std::thread writer([&] {
    feedFifo(path("road"), roadmap);
    feedFifo(path("table"), table);
  });
  Outcome o = run({"road", "table"});
  writer.join();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "requirements drift detected (1):\n"
            "  REQ-2: status=Pending, expected=Complete (direction=forward)\n");
}

TEST_F(OddFilesTest, SpecialFilesAndBrokenPathsGiveTheirOutcome) {
  write("r.md", "## Milestone v0.1: A " DASH " COMPLETE\n");
  write("t.md", "| REQ-1 | A | v0.1 | Complete |\n");
  ASSERT_EQ(symlink("loop-b", path("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", path("loop-b").c_str()), 0);
  ASSERT_EQ(symlink("r.md", path("link.md").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.md", path("dangling.md").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string overlong;
  while (overlong.size() <= PATH_MAX) overlong += "./";
  overlong += "r.md";

  auto roadmapError = [](const std::string& p, const std::string& message) {
    return "plumbline: parse roadmap \"" + p + "\": " + message + "\n";
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{"/dev/null", "t.md"},
       1,
       "",
       "requirements drift detected (1):\n"
       "  REQ-1: status=Complete, expected=Pending (milestone not COMPLETE in ROADMAP) "
       "(direction=reverse)\n"},
      {{"r.md", "/dev/null"}, 2, "", "plumbline: no REQ rows found in /dev/null\n"},
      {{"link.md", "t.md"}, 0, "\xe2\x9c\x93 1 requirements consistent with roadmap\n", ""},
      {{"/dev/zero"},
       2,
       "",
       roadmapError("/dev/zero", "line 1 is too long (more than 1048575 bytes)")},
      {{"loop-a"}, 2, "", roadmapError("loop-a", "open loop-a: too many levels of symbolic links")},
      {{"loop-b/r.md"},
       2,
       "",
       roadmapError("loop-b/r.md", "open loop-b/r.md: too many levels of symbolic links")},
      {{"dangling.md"},
       2,
       "",
       roadmapError("dangling.md", "open dangling.md: no such file or directory")},
      {{"r.md/t.md"}, 2, "", roadmapError("r.md/t.md", "open r.md/t.md: not a directory")},
      {{"socket"}, 2, "", roadmapError("socket", "open socket: no such device or address")},
      {{overlong}, 2, "", roadmapError(overlong, "open " + overlong + ": file name too long")},
      {{"r.md", "loop-a"},
       2,
       "",
       "plumbline: parse requirements \"loop-a\": open loop-a: too many levels of symbolic "
       "links\n"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    const std::string what = c.args.back().substr(0, 40);
    EXPECT_EQ(o.status, c.status) << what;
    EXPECT_EQ(o.out, c.out) << what;
    EXPECT_EQ(o.err, c.err) << what;
  }
  close(sock);
}

// As root, the command runs as the user nobody, for whom a file with no
// permissions, and a directory that only its owner may enter, are closed.
TEST_F(OddFilesTest, AnUnreadableDocumentIsPermissionDenied) {
  write("r.md", "## Milestone v0.1: A " DASH " COMPLETE\n");
  write("closed.md", "| REQ-1 | A | v0.1 | Complete |\n");
  write("private/t.md", "| REQ-1 | A | v0.1 | Complete |\n");
  ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(path("r.md").c_str(), 0644), 0);
  ASSERT_EQ(chmod(path("closed.md").c_str(), 0), 0);
  ASSERT_EQ(chmod(path("private").c_str(), 0700), 0);
  Invocation r;
  if (geteuid() == 0) {
    r.user = 65534;
  } else {
    const int fd = open(path("closed.md").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      GTEST_SKIP() << "a file without permissions is readable here";
    }
  }
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"closed.md"},
       "plumbline: parse roadmap \"closed.md\": open closed.md: permission denied\n"},
      {{"r.md", "private/t.md"},
       "plumbline: parse requirements \"private/t.md\": open private/t.md: permission denied\n"},
  };
  for (const Case& c : cases) {
    r.args = c.args;
    Outcome o = runWith(r);
    if (o.status == 97 || o.status == 98) GTEST_SKIP() << "cannot run the command as nobody";
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
  }
}

// A sparse file of `size` bytes at `path`, holes but for the pieces given by
// their offsets. Offsets and sizes are 64-bit whatever off_t is in this build.
struct Piece {
  off64_t at;
  std::string bytes;
};
bool makeSparse(const std::string& path, off64_t size, const std::vector<Piece>& pieces) {
  const int fd = open64(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool made = ftruncate64(fd, size) == 0;
  for (const Piece& p : pieces) {
    made = made && pwrite64(fd, p.bytes.data(), p.bytes.size(), p.at) ==
                       static_cast<ssize_t>(p.bytes.size());
  }
  return close(fd) == 0 && made;
}

// Only the first buffer of the file is read: its memory stays far below the
// file's size (the figure includes the test's own, which it was forked from).
TEST_F(OddFilesTest, AHugeSparseFileWithoutALineFeedIsAnOverLongFirstLine) {
  write("r.md", "## Milestone v0.1: A " DASH " COMPLETE\n");
  const off64_t size = off64_t{8} << 30;
  if (!makeSparse(path("huge.md"), size, {{0, "| REQ-1 |"}}))
    GTEST_SKIP() << "cannot make a sparse file of 8 GiB here";
  const std::string tooLong = "line 1 is too long (more than 1048575 bytes)\n";
  Outcome o = run({"huge.md"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "plumbline: parse roadmap \"huge.md\": " + tooLong);
  EXPECT_LT(o.maxRssKiB, 256 * 1024);
  o = run({"r.md", "huge.md"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "plumbline: parse requirements \"huge.md\": " + tooLong);
  EXPECT_LT(o.maxRssKiB, 256 * 1024);
}

// A table past 2 GiB, which a 32-bit off_t cannot describe, is read to its
// end: lines of a million bytes (holes, then a line feed) up to beyond 2^31,
// then the row that drifts. (The test above opens such files as either
// document.)
TEST_F(OddFilesTest, ATableOfMoreThan2GiBIsReadToItsEnd) {
  write("r.md", "## Milestone v0.1: A " DASH " COMPLETE\n## Milestone v0.2: B " DASH " COMPLETE\n");
  constexpr off64_t kLine = 1000000;
  constexpr off64_t kEnd = ((off64_t{1} << 31) / kLine + 1) * kLine;
  const std::string last = "| REQ-2 | B | v0.2 | Pending |\n";
  std::vector<Piece> pieces = {{0, "| REQ-1 | A | v0.1 | Complete |\n"}, {kEnd, last}};
  for (off64_t lf = kLine - 1; lf < kEnd; lf += kLine) pieces.push_back({lf, "\n"});
  if (!makeSparse(path("table.md"), kEnd + static_cast<off64_t>(last.size()), pieces))
    GTEST_SKIP() << "cannot make a sparse file of 2 GiB here";
  Outcome o = run({"r.md", "table.md"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "requirements drift detected (1):\n"
            "  REQ-2: status=Pending, expected=Complete (direction=forward)\n");
}

}  // namespace
