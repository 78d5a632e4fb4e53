#include "read_buffer.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <new>

namespace plumbline {

namespace {

// With the address sanitizer, a page on either side of the bytes is mapped
// too and marked as no one's, so that a read past either end is reported as
// a read past an allocation is. Without it they are never touched.
constexpr std::size_t kGuard = 4096;
constexpr std::size_t kMapped = kGuard + kReadBufferBytes + kGuard;

// Pages of their own, from the system and not from the heap: one system call
// and no work of the allocator's, and a run that wants nothing else from the
// heap then never touches it.
char* mapBytes() {
  void* p = mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<char*>(p) + kGuard;
}

}  // namespace

readBuffer::readBuffer(release when) : bytes_(mapBytes()), release_(when) {
  ASAN_POISON_MEMORY_REGION(bytes_ - kGuard, kGuard);
  ASAN_POISON_MEMORY_REGION(bytes_ + kReadBufferBytes, kGuard);
}

readBuffer::~readBuffer() {
  if (release_ == release::atExit) return;
  ASAN_UNPOISON_MEMORY_REGION(bytes_ - kGuard, kMapped);
  munmap(bytes_ - kGuard, kMapped);
}

}  // namespace plumbline
