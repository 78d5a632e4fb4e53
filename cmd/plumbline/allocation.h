// How the process takes memory for arrays that may grow large.
//
// allocateLargeArray gives `bytes` bytes, uninitialised, which
// freeLargeArray takes back with the same size; it never returns null and
// throws std::bad_alloc when the memory cannot be had. From kHugePage bytes
// on, the memory is whole huge pages where the kernel offers them: aligned to
// kHugePage and with a hint, so that filling the array costs one page fault
// every 2 MiB instead of every 4 KiB. Smaller arrays come from operator new:
// from the heap, in a process set up by keepSmallArraysOnTheHeap().
//
// This unit knows nothing of what is kept in the arrays.
#ifndef PLUMBLINE_ALLOCATION_H_
#define PLUMBLINE_ALLOCATION_H_

#include <cstddef>

namespace plumbline {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* allocateLargeArray(std::size_t bytes);
void freeLargeArray(void* p, std::size_t bytes);

// Sets the C library's allocator, for the whole process, to take every
// allocation under 2 MiB from the heap, the 1 MiB read buffer among them, and
// to keep the heap memory freed for the rest of the run instead of handing it
// back. By default an allocation from 128 KiB on is a mapping of its own,
// and mapping and unmapping the read buffer would be a visible part of a
// typical run; from the heap it costs one call that moves the heap's end.
// Larger arrays stay mappings of their own, in huge pages, as above. For a
// program that ends when its one run does; call it before anything large is
// allocated.
void keepSmallArraysOnTheHeap();

// A standard allocator of allocateLargeArray's memory, for containers that
// may grow large.
template <class T>
struct largeArrayAllocator {
  using value_type = T;

  largeArrayAllocator() = default;
  template <class U>
  largeArrayAllocator(const largeArrayAllocator<U>&) {}

  T* allocate(std::size_t n) { return static_cast<T*>(allocateLargeArray(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { freeLargeArray(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const largeArrayAllocator<U>&) const {
    return true;
  }
};

}  // namespace plumbline

#endif  // PLUMBLINE_ALLOCATION_H_
