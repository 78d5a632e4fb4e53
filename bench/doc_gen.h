// Generated planning documents for the benchmarks.
//
// Every generator is deterministic: the same arguments give the same bytes.
// Sizes are upper bounds met exactly where the content allows: a document of
// `bytes` bytes ends with a whole line and is never longer than asked for.
// Writers append to a DocSink, which hands the bytes to a file descriptor in
// large blocks, so that gigabytes are written at the speed of the disk.
#ifndef PLUMBLINE_BENCH_DOC_GEN_H_
#define PLUMBLINE_BENCH_DOC_GEN_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace plumbline::bench {

// Collects text and writes it to `fd` in blocks of a few MiB. The first
// failed write is remembered, and later writes are then skipped.
class DocSink {
 public:
  explicit DocSink(int fd);
  ~DocSink();
  DocSink(const DocSink&) = delete;
  DocSink& operator=(const DocSink&) = delete;

  void append(std::string_view text);
  // Writes what is held; returns false if any write has failed.
  bool flush();
  std::uint64_t written() const { return total_; }

 private:
  int fd_;
  std::string block_;
  std::uint64_t total_ = 0;
  bool failed_ = false;
};

// Six milestones, v0.1 and v0.2 COMPLETE, with a little prose.
std::string typicalRoadmap();

// Fourteen rows under a header and a separator; REQ-7 names v0.2 but is
// Pending, so against typicalRoadmap() it is the one forward drift.
std::string typicalTable();

// A roadmap of prose: paragraphs, lists and code fences (whose comment lines
// start with one number sign), with a level-two heading every few thousand
// lines. Milestone headings count up from v0.1; every other one is COMPLETE.
void writeProseRoadmap(DocSink& out, std::uint64_t bytes);

// A table of requirement rows in the shapes a real table has (bold status,
// several phases, extra cells, lower-case identifiers, statuses followed by
// text), numbered REQ-1 upwards, with a header and separator every thousand
// rows. It stops at `rows` rows or `bytes` bytes, whichever comes first.
// Against typicalRoadmap() one row in `driftEvery` drifts (none for 0): the
// same row in the same shape, but with the other status word.
//
// The shape changes the rows, not which of them drift: `mixedCase` writes
// the prefix of row n in the letter case of n's low three bits (REQ, REq,
// ... req); `keptWhole` writes identifiers of sixteen digits, too long to
// pack, which the report keeps whole; `extraColumns` puts five cells more
// between the identifier and the phase; `randomIds` draws each row's
// number (one to six digits, each about four times in a million rows) and
// its letter case at random from the row's place.
enum class tableShape { usual, mixedCase, keptWhole, extraColumns, randomIds };
struct tableStats {
  std::uint64_t rows = 0;
  std::uint64_t fieldBytes = 0;  // identifier, trimmed phase and canonical status of each row
};
tableStats writeTable(DocSink& out, std::uint64_t rows, std::uint64_t bytes,
                      std::uint64_t driftEvery = 1000, tableShape shape = tableShape::usual);

// The start of a milestone heading followed by em dashes, just under the
// longest line that may be read (no line feed).
std::string dashLine();

// A requirement row whose phase cell is x, a run of spaces and x, just under
// the longest line that may be read (no line feed).
std::string spacesRow();

}  // namespace plumbline::bench

#endif  // PLUMBLINE_BENCH_DOC_GEN_H_
