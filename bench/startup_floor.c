/* startup_floor ROADMAP REQUIREMENTS
 *
 * The system calls of the command's typical run and nothing else, in a C
 * program compiled and linked as the command is (static-pie, hardened): the
 * read buffer mapped as the command maps it (1 MiB and a page on either
 * side), each document opened, read through it to its end and closed, and a
 * report of the typical run's length written to standard error, with exit
 * status 1. No start-up of a C++ runtime, no heap, no matching. tools/bench
 * times it beside the empty program and the command: the command's start-up
 * can come no closer to the empty program than this does.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

enum { kGuard = 4096, kBuffer = 1 << 20 };

static const char kReport[] =
    "requirements drift detected (1):\n"
    "  REQ-7: status=Pending, expected=Complete (direction=forward)\n";

static int readToEnd(const char* path, char* buffer) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t used = 0;
  ssize_t n;
  while ((n = read(fd, buffer + used, kBuffer - used)) > 0) used += (size_t)n;
  close(fd);
  return n == 0 ? 0 : -1;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char* mapped = mmap(NULL, kGuard + kBuffer + kGuard, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return 2;
  char* buffer = mapped + kGuard;
  if (readToEnd(argv[1], buffer) != 0 || readToEnd(argv[2], buffer) != 0) return 2;
  if (write(STDERR_FILENO, kReport, sizeof kReport - 1) < 0) return 2;
  return 1;
}
