// A run that finds no drift takes nothing from the heap: the readers, the
// completed versions and the judging of the rows work in the read buffer and
// in memory of their own. This program replaces operator new, for itself
// alone, to count the allocations made while verify runs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "drift.h"
#include "read_buffer.h"
#include "temp_dir.h"

namespace {

std::size_t allocations = 0;

}  // namespace

void* operator new(std::size_t bytes) {
  ++allocations;
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace plumbline {
namespace {

#define DASH "\xe2\x80\x94"  // U+2014 EM DASH

// A roadmap and a table as a project keeps them, the table consistent with
// the roadmap: prose, headings of every kind, rows of every shape that counts.
TEST(HeapFree, AConsistentRunTakesNothingFromTheHeap) {
  TempDir dir;
  std::string roadmap = "# Roadmap\n\nWhere the project goes.\n\n";
  for (int i = 1; i <= 12; ++i) {
    roadmap += "## Milestone v0." + std::to_string(i) + ": Part " + std::to_string(i) + " " DASH +
               (i <= 8 ? " **COMPLETE**\n" : " planned\n") + "\n- an item\n\n";
  }
  std::string table =
      "# Requirements\r\n\r\n| ID | Requirement | Phase | Status |\r\n|---|---|---|---|\r\n";
  for (int i = 1; i <= 40; ++i) {
    const bool done = i % 3 != 0;
    table += std::string(i % 5 == 0 ? "| req-" : "| REQ-") + std::to_string(i) + " | Item | " +
             (done ? "v0." + std::to_string(i % 8 + 1) : std::string("v0.11, later")) + " | " +
             (done ? "**Complete**" : "pending") + " |\r\n";
  }
  const std::string roadmapPath = dir.write("ROADMAP.md", roadmap);
  const std::string tablePath = dir.write("REQUIREMENTS.md", table);
  const readBuffer memory;

  const std::size_t before = allocations;
  const verifyResult result = verify(roadmapPath, tablePath, memory.bytes());
  const std::size_t taken = allocations - before;

  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.drift.empty());
  EXPECT_EQ(result.consistent, 40u);
  EXPECT_EQ(taken, 0u);
}

}  // namespace
}  // namespace plumbline
