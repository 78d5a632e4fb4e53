// How the process takes memory for arrays that may grow large.
//
// allocateLargeArray gives `bytes` bytes, uninitialised, which
// freeLargeArray takes back with the same size; it never returns null and
// throws std::bad_alloc when the memory cannot be had. From kHugePage bytes
// on, the memory is whole huge pages where the kernel offers them: aligned to
// kHugePage and with a hint, so that filling the array costs one page fault
// every 2 MiB instead of every 4 KiB. Smaller arrays come from operator new,
// and from the heap even where the C library's allocator would map them on
// their own (allocation.cc says why).
//
// mapPages gives memory that is no array's and stays put for its owner's
// life, such as the read buffer: pages of its own, from the system and not
// from the heap, which unmapPages gives back.
//
// This unit knows nothing of what is kept in the memory.
#ifndef PLUMBLINE_ALLOCATION_H_
#define PLUMBLINE_ALLOCATION_H_

#include <cstddef>

namespace plumbline {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* allocateLargeArray(std::size_t bytes);
void freeLargeArray(void* p, std::size_t bytes);

// `bytes` bytes of fresh pages, zero until written and costing nothing until
// then, aligned to a page; never null, and std::bad_alloc when the system has
// none to give. The heap would serve too; a mapping is one system call and no
// work of the allocator's, and a run that wants nothing else from the heap
// then never touches it.
void* mapPages(std::size_t bytes);
void unmapPages(void* p, std::size_t bytes);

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
