// A preload library (LD_PRELOAD) that makes a dynamically linked command's
// opens, reads and writes fail or fall short on cue, so that tests can see
// what the command does when the file system or its output misbehaves.
//
// It is steered by these variables, which only this library reads:
//
//   PLUMBLINE_FAULT_OP     open, read or write: the calls that faults hit. The
//                          open family is open, open64, openat and openat64
//                          (and their _2 checked forms); read includes
//                          __read_chk. Unset: no faults, only the log.
//   PLUMBLINE_FAULT_PATH   only opens of exactly this path (as the command
//                          passes it) count, and reads or writes on the file
//                          descriptor such an open returned, until it closes.
//   PLUMBLINE_FAULT_FD     only reads or writes on this file descriptor count.
//   PLUMBLINE_FAULT_ERRNO  the error number a hit call fails with.
//   PLUMBLINE_FAULT_AT     the first counted call that is hit, from 1 (default 1).
//   PLUMBLINE_FAULT_EVERY  from there on, every n-th counted call is hit
//                          (default 1: each one).
//   PLUMBLINE_FAULT_COUNT  how many calls are hit in all; 0: no limit (default 1).
//   PLUMBLINE_FAULT_SHORT  a counted read or write that is not hit moves at most
//                          this many bytes.
//   PLUMBLINE_FAULT_LOG    a file to which one line per event is appended:
//                          "open PATH" for every open, "fault OP ERRNO" for
//                          every failure made, "short OP" the first time a
//                          transfer is cut short, and "getenv NAME" for every
//                          variable looked up through getenv or secure_getenv.
//
// A failure is made without calling the C library; every other call goes on
// to it. The library is written for one thread, like the command. It is
// written here rather than taken from libfiu, which fails calls at random or
// the first time, but cannot aim at the k-th read of one path.
// The library defines open and open64 (and openat, openat64) itself, one
// symbol each; the headers' large-file support would rename the first of each
// pair to the second, so it is off here. Which of the two a command calls
// depends on how the command was built: both are intercepted.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

enum class Op { kNone, kOpen, kRead, kWrite };

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using CloseFn = int (*)(int);
using GetenvFn = char* (*)(const char*);

struct Real {
  OpenFn open, open64;
  OpenatFn openat, openat64;
  ReadFn read;
  WriteFn write;
  CloseFn close;
  GetenvFn getenv, secureGetenv;
};

struct Config {
  Op op = Op::kNone;
  const char* path = nullptr;
  long fd = -1;
  int err = 0;
  long at = 1, every = 1, count = 1, shortBytes = 0;
  int logFd = -1;
};

constexpr int kMaxFds = 1024;

bool ready = false;
Real real;
Config config;
long counted = 0;           // calls counted towards the fault so far
bool shortLogged = false;   // whether "short" has been logged
bool pathFd[kMaxFds] = {};  // descriptors opened from PLUMBLINE_FAULT_PATH

// Variables are looked up in environ directly: getenv is watched.
const char* variable(const char* name) {
  const size_t length = std::strlen(name);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, name, length) == 0 && (*e)[length] == '=') return *e + length + 1;
  }
  return nullptr;
}

long number(const char* name, long fallback) {
  const char* text = variable(name);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void init() {
  if (ready) return;
  ready = true;
  real = {next<OpenFn>("open"),       next<OpenFn>("open64"),   next<OpenatFn>("openat"),
          next<OpenatFn>("openat64"), next<ReadFn>("read"),     next<WriteFn>("write"),
          next<CloseFn>("close"),     next<GetenvFn>("getenv"), next<GetenvFn>("secure_getenv")};
  if (const char* op = variable("PLUMBLINE_FAULT_OP")) {
    if (std::strcmp(op, "open") == 0) config.op = Op::kOpen;
    if (std::strcmp(op, "read") == 0) config.op = Op::kRead;
    if (std::strcmp(op, "write") == 0) config.op = Op::kWrite;
  }
  config.path = variable("PLUMBLINE_FAULT_PATH");
  config.fd = number("PLUMBLINE_FAULT_FD", -1);
  config.err = static_cast<int>(number("PLUMBLINE_FAULT_ERRNO", 0));
  config.at = number("PLUMBLINE_FAULT_AT", 1);
  config.every = number("PLUMBLINE_FAULT_EVERY", 1);
  if (config.every < 1) config.every = 1;
  config.count = number("PLUMBLINE_FAULT_COUNT", 1);
  config.shortBytes = number("PLUMBLINE_FAULT_SHORT", 0);
  if (const char* log = variable("PLUMBLINE_FAULT_LOG")) {
    config.logFd = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  }
}

// Appends "WORD TEXT\n" to the log, straight through the system call so that
// the write is not itself watched.
void log(const char* word, const char* text) {
  if (config.logFd < 0) return;
  char line[8192];
  const size_t w = std::strlen(word), t = strnlen(text, sizeof line - w - 2);
  std::memcpy(line, word, w);
  line[w] = ' ';
  std::memcpy(line + w + 1, text, t);
  line[w + 1 + t] = '\n';
  syscall(SYS_write, config.logFd, line, w + t + 2);
}

const char* opName(Op op) { return op == Op::kOpen ? "open" : op == Op::kRead ? "read" : "write"; }

// Whether this call takes part in the fault.
bool targeted(Op op, int fd, const char* path) {
  if (config.op != op) return false;
  if (op == Op::kOpen) return config.path == nullptr || std::strcmp(path, config.path) == 0;
  if (config.fd >= 0 && fd != config.fd) return false;
  if (config.path != nullptr && (fd < 0 || fd >= kMaxFds || !pathFd[fd])) return false;
  return true;
}

// Counts a targeted call and tells whether it is hit; a hit sets errno.
bool hit(Op op) {
  const long i = ++counted - config.at;
  if (config.err == 0 || i < 0 || i % config.every != 0) return false;
  if (config.count != 0 && i / config.every >= config.count) return false;
  char text[64];
  std::strcpy(text, opName(op));
  const size_t n = std::strlen(text);
  text[n] = ' ';
  // The error number in decimal, without the C library's formatting.
  char digits[16];
  int d = 0;
  for (unsigned v = static_cast<unsigned>(config.err); d == 0 || v != 0; v /= 10) {
    digits[d++] = static_cast<char>('0' + v % 10);
  }
  for (int k = 0; k < d; ++k) text[n + 1 + k] = digits[d - 1 - k];
  text[n + 1 + d] = '\0';
  log("fault", text);
  errno = config.err;
  return true;
}

size_t shortened(Op op, size_t bytes) {
  if (config.shortBytes <= 0 || bytes <= static_cast<size_t>(config.shortBytes)) return bytes;
  if (!shortLogged) log("short", opName(op));
  shortLogged = true;
  return static_cast<size_t>(config.shortBytes);
}

bool needsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// The common part of every open: log, fault, then the real call.
template <typename Call>
int openCommon(const char* path, Call call) {
  init();
  log("open", path);
  if (targeted(Op::kOpen, -1, path) && hit(Op::kOpen)) return -1;
  const int fd = call();
  if (fd >= 0 && fd < kMaxFds) {
    pathFd[fd] = config.path != nullptr && std::strcmp(path, config.path) == 0;
  }
  return fd;
}

}  // namespace

// Declares `mode`: the optional third argument of the open calls, there only
// when `flags` create a file, or 0. A macro, since only the variadic function
// itself may read its arguments.
#define OPTIONAL_MODE(flags, mode) \
  mode_t mode = 0;                 \
  if (needsMode(flags)) {          \
    va_list ap;                    \
    va_start(ap, flags);           \
    mode = va_arg(ap, mode_t);     \
    va_end(ap);                    \
  }

extern "C" {

int open(const char* path, int flags, ...) {
  OPTIONAL_MODE(flags, mode);
  return openCommon(path, [&] { return real.open(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
  OPTIONAL_MODE(flags, mode);
  return openCommon(path, [&] { return real.open64(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...) {
  OPTIONAL_MODE(flags, mode);
  return openCommon(path, [&] { return real.openat(dirfd, path, flags, mode); });
}

int openat64(int dirfd, const char* path, int flags, ...) {
  OPTIONAL_MODE(flags, mode);
  return openCommon(path, [&] { return real.openat64(dirfd, path, flags, mode); });
}

// The checked forms that _FORTIFY_SOURCE builds call; they never create files.
int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open64(path, flags); }
int __openat_2(int dirfd, const char* path, int flags) { return openat(dirfd, path, flags); }
int __openat64_2(int dirfd, const char* path, int flags) { return openat64(dirfd, path, flags); }

ssize_t read(int fd, void* buf, size_t bytes) {
  init();
  if (!targeted(Op::kRead, fd, nullptr)) return real.read(fd, buf, bytes);
  if (hit(Op::kRead)) return -1;
  return real.read(fd, buf, shortened(Op::kRead, bytes));
}

ssize_t __read_chk(int fd, void* buf, size_t bytes, size_t) { return read(fd, buf, bytes); }

ssize_t write(int fd, const void* buf, size_t bytes) {
  init();
  if (!targeted(Op::kWrite, fd, nullptr)) return real.write(fd, buf, bytes);
  if (hit(Op::kWrite)) return -1;
  return real.write(fd, buf, shortened(Op::kWrite, bytes));
}

int close(int fd) {
  init();
  if (fd >= 0 && fd < kMaxFds) pathFd[fd] = false;
  return real.close(fd);
}

char* getenv(const char* name) {
  init();
  log("getenv", name);
  return real.getenv(name);
}

char* secure_getenv(const char* name) {
  init();
  log("getenv", name);
  return real.secureGetenv(name);
}

}  // extern "C"
