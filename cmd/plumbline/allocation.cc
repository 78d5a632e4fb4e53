#include "allocation.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace plumbline {

void* allocateLargeArray(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const std::size_t capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, capacity);
  if (p == nullptr) throw std::bad_alloc();
  madvise(p, capacity, MADV_HUGEPAGE);  // a hint; may fail
  return p;
}

void freeLargeArray(void* p, std::size_t bytes) {
  if (bytes < kHugePage) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

void keepSmallArraysOnTheHeap() {
  // Neither fails with these values; and without them a run is only slower.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHugePage));
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

}  // namespace plumbline
