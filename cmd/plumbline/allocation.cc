#include "allocation.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace plumbline {

namespace {

// From this size on, the C library's allocator maps an allocation on its own
// by default, and unmaps it when it is freed: an array that grows by doubling
// would take fresh pages at every step, and fault on each of them again.
constexpr std::size_t kMappedByDefault = std::size_t{128} << 10;

// Sets the allocator, for the whole process, to take every allocation under
// kHugePage from the heap and to keep the heap memory freed for the rest of
// the run instead of handing it back: for a program that ends when its one
// run does. Larger arrays stay mappings of their own, in huge pages. Set
// only when such an array is first wanted, so that a run that wants none
// never pays for it, and set again at each later one, which changes nothing.
void keepSmallArraysOnTheHeap() {
  // Neither fails with these values; and without them a run is only slower.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHugePage));
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

}  // namespace

void* allocateLargeArray(std::size_t bytes) {
  if (bytes < kHugePage) {
    if (bytes >= kMappedByDefault) keepSmallArraysOnTheHeap();
    return ::operator new(bytes);
  }
  const std::size_t capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, capacity);
  if (p == nullptr) throw std::bad_alloc();
  madvise(p, capacity, MADV_HUGEPAGE);  // a hint; may fail
  return p;
}

std::size_t grownArrayBytes(std::size_t bytes) {
  if (bytes >= kMappedByDefault && bytes < kHugePage) return kHugePage;
  return bytes < 32 ? 64 : 2 * bytes;
}

void freeLargeArray(void* p, std::size_t bytes) {
  if (bytes < kHugePage) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

void* mapPages(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void unmapPages(void* p, std::size_t bytes) { munmap(p, bytes); }

}  // namespace plumbline
