// A file in memory for tests that write to a file descriptor and read back
// what arrived; closed at the end.
#ifndef PLUMBLINE_TESTS_MEMORY_FILE_H_
#define PLUMBLINE_TESTS_MEMORY_FILE_H_

#include <sys/mman.h>
#include <unistd.h>

#include <string>

class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("test-output", MFD_CLOEXEC)) {}
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const { return fd_; }

  // Everything written to the file so far.
  std::string contents() const {
    std::string all;
    char chunk[4096];
    for (off_t at = 0;; at += static_cast<off_t>(sizeof(chunk))) {
      const ssize_t n = pread(fd_, chunk, sizeof(chunk), at);
      if (n <= 0) return all;
      all.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
};

#endif  // PLUMBLINE_TESTS_MEMORY_FILE_H_
