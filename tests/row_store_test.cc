#include "row_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace plumbline {
namespace {

TEST(ReqRows, KeepsEveryRowInOrderAcrossBlocks) {
  // Rows of all sizes, one larger than a block, so that rows start new blocks
  // both because the last is full and because a row needs a block of its own.
  std::vector<reqRow> want;
  for (int i = 0; i < 30000; ++i) {
    const std::string phase = i % 1000 == 999 ? std::string(1 << 20, 'p') + "v0.1"
                                              : std::string(static_cast<std::size_t>(i % 50), ' ');
    want.push_back({"REQ-" + std::to_string(i), phase, i % 3 == 0 ? "Complete" : "Pending"});
  }
  want.push_back({"", "", "Pending"});
  reqRows rows;
  EXPECT_TRUE(rows.empty());
  for (const reqRow& row : want) rows.push_back(row);
  EXPECT_EQ(rows.size(), want.size());
  EXPECT_TRUE(rows == want);

  // The views stay valid in a moved container, and a copy owns its bytes.
  const reqRowView first = *rows.begin();
  reqRows moved = std::move(rows);
  EXPECT_EQ(first, reqRowView(want[0]));
  reqRows copy = moved;
  moved = reqRows();
  EXPECT_TRUE(copy == want);
  want.pop_back();
  EXPECT_FALSE(copy == want);

  // Taking the memory empties the container, which can be filled again, and
  // hands over at least the rows' bytes, each span writable.
  std::size_t rowBytes = 0;
  for (const reqRow& row : want) rowBytes += row.id.size() + row.phase.size();
  const reqRows::memory memory = copy.takeMemory();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(copy.begin(), copy.end());
  std::size_t spanBytes = 0;
  for (const std::span<char> span : memory.spans()) {
    std::fill(span.begin(), span.end(), 'x');
    spanBytes += span.size();
  }
  EXPECT_GE(spanBytes, rowBytes);
  copy.push_back(want[1]);
  EXPECT_TRUE(copy == std::vector<reqRow>{want[1]});
}

}  // namespace
}  // namespace plumbline
