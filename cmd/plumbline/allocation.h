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
// growingArray is an array that grows an element at a time, as the drift
// report's entries do, by doubling until its pages would come one fault at a
// time and then straight to a huge page (grownArrayBytes).
//
// mapPages gives memory that is no array's and stays put for its owner's
// life, such as the read buffer: pages of its own, from the system and not
// from the heap, which unmapPages gives back.
//
// This unit knows nothing of what is kept in the memory.
#ifndef PLUMBLINE_ALLOCATION_H_
#define PLUMBLINE_ALLOCATION_H_

#include <cstddef>
#include <cstring>
#include <type_traits>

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

// The size in bytes that an array of `bytes` bytes grows to when it is full:
// twice as large and at least 64 bytes; but from 128 KiB on, where its pages
// would otherwise come one fault at a time, at once a whole huge page, and
// then twice that.
std::size_t grownArrayBytes(std::size_t bytes);

// An array of trivially copyable T that grows an element at a time to any
// size, in allocateLargeArray's memory and by grownArrayBytes: a large array
// takes a few huge pages, each with one page fault, where a std::vector would
// take several hundred pages of 4 KiB on its way to the first. Movable, not
// copyable.
template <class T>
class growingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  growingArray() = default;
  growingArray(growingArray&& other) noexcept { take(other); }
  growingArray& operator=(growingArray&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  growingArray(const growingArray&) = delete;
  growingArray& operator=(const growingArray&) = delete;
  ~growingArray() { release(); }

  void push_back(T value) {
    if (end_ != limit_) {
      *end_ = value;
      ++end_;
    } else {
      growAndPush(value);
    }
  }

  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  std::size_t capacity() const { return static_cast<std::size_t>(limit_ - begin_); }
  T* data() { return begin_; }
  const T* data() const { return begin_; }
  const T* begin() const { return begin_; }
  const T* end() const { return end_; }
  const T& operator[](std::size_t i) const { return begin_[i]; }

 private:
  [[gnu::noinline]] void growAndPush(T value) {
    const std::size_t bytes = grownArrayBytes(capacity() * sizeof(T)) / sizeof(T) * sizeof(T);
    T* const fresh = static_cast<T*>(allocateLargeArray(bytes));
    const std::size_t n = size();
    if (n > 0) std::memcpy(fresh, begin_, n * sizeof(T));
    release();
    begin_ = fresh;
    end_ = fresh + n;
    limit_ = fresh + bytes / sizeof(T);
    *end_++ = value;
  }
  void release() {
    if (begin_ != nullptr) freeLargeArray(begin_, capacity() * sizeof(T));
    begin_ = end_ = limit_ = nullptr;
  }
  void take(growingArray& other) {
    begin_ = other.begin_;
    end_ = other.end_;
    limit_ = other.limit_;
    other.begin_ = other.end_ = other.limit_ = nullptr;
  }

  T* begin_ = nullptr;
  T* end_ = nullptr;
  T* limit_ = nullptr;
};

}  // namespace plumbline

#endif  // PLUMBLINE_ALLOCATION_H_
