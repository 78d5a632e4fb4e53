// The whole verification run on two arbitrary documents, held to the model
// of the run (tests/reference/run.h), which shares nothing with the
// command's rules.
//
// The input is the roadmap, a NUL byte and the requirements document (without
// a NUL, all of it is the roadmap and the table is empty); to an input of an
// odd length, the table gets rows of its own that drift, enough for the
// report's radix sort (addDriftingRows). Each document is
// written to a file of its own in a scratch directory, on the memory file
// system where there is one, made once per process and removed at its end,
// and the run reads them like any other files. One read buffer serves every
// reader of every input, so that an input costs no fresh pages for it. The
// harness asserts:
// - verify gives the model's error, or no error, the model's consistent
//   count and its drift lines, each whole and in the model's order (by the
//   identifiers' bytes, rows with the same identifier in table order);
// - the drift lines written as main writes them, through the read buffer
//   (or 4 KiB of it, which they fill many times), are those lines, each with
//   a line feed, byte for byte;
// - the line reader gives exactly the model's lines, or stops after the lines
//   before one that is longer than a line may be, with the over-long-line
//   error and that line's number;
// - each reader gives the model's completed set or rows, or that error and
//   nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "convenience.h"
#include "drift.h"
#include "line_reader.h"
#include "output.h"
#include "read_buffer.h"
#include "report.h"
#include "requirements.h"
#include "roadmap.h"
#include "run.h"
#include "word_sort.h"

namespace {

using plumbline::lineReader;
using plumbline::readBuffer;
using plumbline::readBufferSpan;

// A file that holds one document at a time, in a scratch directory of the
// process's own: under /dev/shm where there is one, which is memory, and
// otherwise under $TMPDIR or /tmp. The file is opened by path for every
// reading, and a path there costs the kernel far less to look up than the
// /proc/self/fd path of a memory file would.
class DocumentFile {
 public:
  explicit DocumentFile(const char* name) : path_(directory() + "/" + name) {
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd_ >= 0);
  }
  ~DocumentFile() {
    close(fd_);
    unlink(path_.c_str());
    rmdir(directory().c_str());  // fails, harmlessly, while the other file is there
  }
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  // Replaces the file's content, and moves the offset of its descriptor to the
  // start.
  void write(std::string_view content) const {
    FUZZ_CHECK(ftruncate(fd_, 0) == 0);
    FUZZ_CHECK(lseek(fd_, 0, SEEK_SET) == 0);
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t n =
          pwrite(fd_, content.data() + done, content.size() - done, static_cast<off_t>(done));
      FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
  }

  // The file's whole content.
  std::string read() const {
    std::string content;
    char chunk[65536];
    for (off_t at = 0;;) {
      const ssize_t n = pread(fd_, chunk, sizeof(chunk), at);
      FUZZ_CHECK(n >= 0);
      if (n == 0) return content;
      content.append(chunk, static_cast<std::size_t>(n));
      at += n;
    }
  }

  const std::string& path() const { return path_; }
  int descriptor() const { return fd_; }

 private:
  static const std::string& directory() {
    static const std::string made = [] {
      const char* tmp = std::getenv("TMPDIR");
      std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp != nullptr ? tmp : "/tmp";
      std::string pattern = base + "/plumbline-fuzz-XXXXXX";
      FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
      return pattern;
    }();
    return made;
  }

  std::string path_;
  int fd_ = -1;
};

// The line reader gives exactly the model's lines, and then the same error.
void checkLineReader(const reference::documentLines& lines, const std::string& path,
                     readBufferSpan memory) {
  lineReader reader(path, memory);
  std::string_view line;
  std::size_t i = 0;
  while (reader.next(line)) {
    FUZZ_CHECK(i < lines.lines.size() && line == lines.lines[i]);
    ++i;
  }
  FUZZ_CHECK(i == lines.lines.size());
  FUZZ_CHECK(reader.error() == lines.error);
}

// Each reader gives the model's set or rows, or the same error and nothing.
void checkReaders(const reference::documents& want, const std::string& roadmapPath,
                  const std::string& tablePath, readBufferSpan memory) {
  const plumbline::roadmapResult roadmap = plumbline::parseRoadmap(roadmapPath, memory);
  FUZZ_CHECK(roadmap.error == want.roadmap.error);
  const std::set<std::string> completed(roadmap.milestones.begin(), roadmap.milestones.end());
  FUZZ_CHECK(completed.size() == roadmap.milestones.size() && completed == want.completed);
  const plumbline::requirementsResult table = plumbline::parseRequirements(tablePath, memory);
  FUZZ_CHECK(table.error == want.table.error);
  FUZZ_CHECK(table.rows == want.rows);
}

// Appends kRadixFrom pairs of rows (or, for one input in 512, enough for the
// report to map its entries) that name v0.1, one Complete and one
// Pending, so that one of each pair drifts whatever the roadmap holds: a
// report large enough for the radix sort, which the inputs libFuzzer makes
// would seldom reach. Their identifiers are drawn from the input, with 1 to
// 17 digits by its length, so that the report is narrow, wide or keeps them
// whole, and of every letter case.
void addDriftingRows(std::string& table, std::string_view input) {
  std::uint64_t seed = 1469598103934665603ULL;
  for (const char c : input) seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  // One input in 512 gets enough narrow ones for the report to leave
  // the heap for its mapping.
  const bool many = input.size() % 512 == 1;
  const std::size_t digits =
      many ? 1 + input.size() % plumbline::driftReport::kNarrowDigits : 1 + input.size() % 17;
  const std::size_t pairs =
      many ? plumbline::driftReport::kHeapNarrowWords / 2 + 1 : plumbline::kRadixFrom;
  table += "\n";
  for (std::size_t i = 0; i < pairs; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string id = "REQ-";
    for (std::size_t k = 0; k < 3; ++k) {
      if ((seed >> (61 + k) & 1) != 0) id[k] = static_cast<char>(id[k] | 0x20);
    }
    for (std::size_t k = 0; k < digits; ++k) {
      id += static_cast<char>('0' + (seed >> (4 * k % 60) & 7));
    }
    for (const char* status : {"Complete", "Pending"}) {
      table += "| " + id + " | x | v0.1 | " + status + " |\n";
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const DocumentFile roadmapFile("ROADMAP.md");
  static const DocumentFile requirementsFile("REQUIREMENTS.md");
  static const DocumentFile reportFile("REPORT");
  static const readBuffer buffer;
  const readBufferSpan memory = buffer.bytes();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view roadmap = input.substr(0, split);
  std::string requirements(split == std::string_view::npos ? std::string_view()
                                                           : input.substr(split + 1));
  if (size % 2 == 1) addDriftingRows(requirements, input);
  roadmapFile.write(roadmap);
  requirementsFile.write(requirements);
  const std::string& roadmapPath = roadmapFile.path();
  const std::string& requirementsPath = requirementsFile.path();

  // The run, and its drift lines written as main writes them: through the
  // buffer the documents were read through.
  const plumbline::verifyResult result = plumbline::verify(roadmapPath, requirementsPath, memory);
  reportFile.write({});
  {
    // Through 4 KiB of it for one input in four, which a report of a few
    // hundred lines fills many times over.
    const std::size_t outBytes = size % 4 == 3 ? 4096 : memory.size();
    plumbline::bufferedOutput out(reportFile.descriptor(), memory.first(outBytes));
    plumbline::writeDriftLines(result.drift, out);
    out.flush();
  }

  const reference::documents documents = reference::read(roadmap, requirements);
  const reference::runResult want = reference::run(documents, roadmapPath, requirementsPath);
  FUZZ_CHECK(result.error == want.error);
  FUZZ_CHECK(result.consistent == want.consistent);
  FUZZ_CHECK(result.drift.size() == want.drift.size());
  std::string written;
  for (std::size_t i = 0; i < want.drift.size(); ++i) {
    FUZZ_CHECK(plumbline::driftLine(result.drift, i) == want.drift[i]);
    written += want.drift[i] + "\n";
  }
  FUZZ_CHECK(reportFile.read() == written);

  checkLineReader(documents.roadmap, roadmapPath, memory);
  checkLineReader(documents.table, requirementsPath, memory);
  checkReaders(documents, roadmapPath, requirementsPath, memory);
  return 0;
}
