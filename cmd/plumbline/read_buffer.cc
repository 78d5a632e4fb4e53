#include "read_buffer.h"

#include <sanitizer/asan_interface.h>

#include "allocation.h"

namespace plumbline {

namespace {

// With the address sanitizer, a page on either side of the bytes is mapped
// too and marked as no one's, so that a read past either end is reported as
// a read past an allocation is. Without it they are never touched.
constexpr std::size_t kGuard = 4096;
constexpr std::size_t kMapped = kGuard + kReadBufferBytes + kGuard;

}  // namespace

readBuffer::readBuffer(release when)
    : bytes_(static_cast<char*>(mapPages(kMapped)) + kGuard), release_(when) {
  ASAN_POISON_MEMORY_REGION(bytes_ - kGuard, kGuard);
  ASAN_POISON_MEMORY_REGION(bytes_ + kReadBufferBytes, kGuard);
}

readBuffer::~readBuffer() {
  if (release_ == release::atExit) return;
  ASAN_UNPOISON_MEMORY_REGION(bytes_ - kGuard, kMapped);
  unmapPages(bytes_ - kGuard, kMapped);
}

}  // namespace plumbline
