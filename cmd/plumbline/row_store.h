// The requirement rows of a table, in order, kept compactly.
//
// Each row is its identifier and phase bytes behind a header of 8 bytes that
// holds their sizes and the status, and the rows lie back to back in blocks
// that are never moved: a first one of 16 KiB, then blocks of 2 MiB (or a
// multiple, for a larger row), from allocateLargeArray. A row thus costs its
// bytes and 8 more, where a reqRow costs 96 and its strings on the heap. Rows
// are handed out as views, valid as long as the container, also while rows
// are added and after it is moved.
#ifndef PLUMBLINE_ROW_STORE_H_
#define PLUMBLINE_ROW_STORE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "allocation.h"
#include "records.h"

namespace plumbline {

class reqRows {
 public:
  reqRows() = default;
  reqRows(const reqRows& other);
  reqRows& operator=(const reqRows& other);
  reqRows(reqRows&&) = default;
  reqRows& operator=(reqRows&&) = default;

  // Appends a copy of `row`, whose status must be "Complete" or "Pending" and
  // whose fields are shorter than 2 GiB.
  void push_back(const reqRowView& row);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = reqRowView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = reqRowView;

    iterator() = default;
    reqRowView operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const {
      return block_ == other.block_ && at_ == other.at_;
    }

   private:
    friend class reqRows;
    iterator(const reqRows* rows, std::size_t block) : rows_(rows), block_(block) {}
    const reqRows* rows_ = nullptr;
    std::size_t block_ = 0;
    std::size_t at_ = 0;  // offset of the row's header in its block
  };
  using const_iterator = iterator;

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, blocks_.size()); }

  // Row by row equality of all three fields.
  friend bool operator==(const reqRows& rows, const std::vector<reqRow>& want);

  class memory;
  // Empties the container and hands over the memory that held its rows: room
  // to work in for a caller that has done with them.
  memory takeMemory();

 private:
  // Gives a block's memory back, knowing its size.
  struct freeBytes {
    std::size_t capacity = 0;
    void operator()(char* bytes) const { freeLargeArray(bytes, capacity); }
  };
  struct block {
    std::unique_ptr<char[], freeBytes> bytes;
    std::size_t used = 0;
    std::size_t capacity() const { return bytes.get_deleter().capacity; }
  };
  static constexpr std::size_t kHeaderBytes = 8;                      // identifier size, phase size
  static constexpr std::uint32_t kComplete = std::uint32_t{1} << 31;  // in the phase size
  static constexpr std::size_t kBlockBytes = kHugePage;
  static constexpr std::size_t kFirstBlockBytes = std::size_t{16} << 10;

  std::vector<block> blocks_;
  std::size_t size_ = 0;
};

// The memory of rows that are no more, as spans of bytes that nobody reads,
// valid as long as this.
class reqRows::memory {
 public:
  std::span<const std::span<char>> spans() const { return spans_; }

 private:
  friend class reqRows;
  std::vector<block> blocks_;
  std::vector<std::span<char>> spans_;
};

// In the header, so that a loop over the rows needs no call for each one.
inline reqRowView reqRows::iterator::operator*() const {
  const char* at = rows_->blocks_[block_].bytes.get() + at_;
  std::uint32_t idSize, phaseSize;
  std::memcpy(&idSize, at, sizeof(idSize));
  std::memcpy(&phaseSize, at + sizeof(idSize), sizeof(phaseSize));
  const char* id = at + kHeaderBytes;
  return reqRowView(std::string_view(id, idSize),
                    std::string_view(id + idSize, phaseSize & ~kComplete),
                    (phaseSize & kComplete) != 0 ? "Complete" : "Pending");
}

inline reqRows::iterator& reqRows::iterator::operator++() {
  const reqRowView row = **this;
  at_ += kHeaderBytes + row.id.size() + row.phase.size();
  if (at_ == rows_->blocks_[block_].used) {
    ++block_;
    at_ = 0;
  }
  return *this;
}

}  // namespace plumbline

#endif  // PLUMBLINE_ROW_STORE_H_
