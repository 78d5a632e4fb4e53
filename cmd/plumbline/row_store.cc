#include "row_store.h"

#include <cstring>
#include <utility>

namespace plumbline {

reqRows::reqRows(const reqRows& other) {
  for (const reqRowView row : other) push_back(row);
}

reqRows& reqRows::operator=(const reqRows& other) {
  if (this != &other) {
    reqRows copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// A row goes at the end of the last block if it fits, or else into a new
// block, as large as it needs. The first block is small and comes from the
// heap, so that a table of a few rows costs no mapping of its own; the others
// are whole huge pages, as allocateLargeArray gives them, so that a large
// table costs one page fault every 2 MiB instead of every 4 KiB.
void reqRows::push_back(const reqRowView& row) {
  const std::size_t bytes = kHeaderBytes + row.id.size() + row.phase.size();
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().used < bytes) {
    const std::size_t capacity = blocks_.empty() && bytes <= kFirstBlockBytes
                                     ? kFirstBlockBytes
                                     : (bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
    char* bytesAt = static_cast<char*>(allocateLargeArray(capacity));
    blocks_.push_back({std::unique_ptr<char[], freeBytes>(bytesAt, freeBytes{capacity}), 0});
  }
  block& last = blocks_.back();
  char* at = last.bytes.get() + last.used;
  const std::uint32_t idSize = static_cast<std::uint32_t>(row.id.size());
  // "Complete" is the one status of eight bytes.
  const std::uint32_t phaseSize =
      static_cast<std::uint32_t>(row.phase.size()) | (row.status.size() == 8 ? kComplete : 0);
  std::memcpy(at, &idSize, sizeof(idSize));
  std::memcpy(at + sizeof(idSize), &phaseSize, sizeof(phaseSize));
  if (!row.id.empty()) std::memcpy(at + kHeaderBytes, row.id.data(), row.id.size());
  if (!row.phase.empty()) {
    std::memcpy(at + kHeaderBytes + row.id.size(), row.phase.data(), row.phase.size());
  }
  last.used += bytes;
  ++size_;
}

reqRows::memory reqRows::takeMemory() {
  memory taken;
  for (block& b : blocks_) {
    taken.spans_.emplace_back(b.bytes.get(), b.capacity());
    taken.blocks_.push_back(std::move(b));
  }
  blocks_.clear();
  size_ = 0;
  return taken;
}

bool operator==(const reqRows& rows, const std::vector<reqRow>& want) {
  if (rows.size() != want.size()) return false;
  auto row = rows.begin();
  for (const reqRow& w : want) {
    if (*row++ != reqRowView(w)) return false;
  }
  return true;
}

}  // namespace plumbline
