// The whole verification run on two arbitrary documents.
//
// The input is the roadmap, a NUL byte and the requirements document (without
// a NUL, all of it is the roadmap and the table is empty). Each document is
// written to a file of its own in a scratch directory, on the memory file
// system where there is one, made once per process and removed at its end,
// and the run reads them like any other files. One read buffer serves every
// reader of every input, so that an input costs no fresh pages for it. The
// harness splits each document into lines itself, by the rules of the line
// reading but without a buffer, and asserts:
// - the line reader gives exactly those lines, or stops after the lines
//   before one that is longer than a line may be, with the over-long-line
//   error and that line's number;
// - each reader gives what its matcher gives on those lines, or that error
//   and nothing else;
// - verify fails exactly when a reader fails or the table has no rows, with
//   the message in its document's context, and then gives no drift lines and
//   a zero count;
// - otherwise the drift lines plus the consistent count are the rows read;
//   the lines are sorted by id bytes and each has one of the two forms; each
//   id has as many lines as its rows yield entries, at most one per row.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "drift.h"
#include "line_reader.h"
#include "quote.h"
#include "read_buffer.h"
#include "requirements.h"
#include "roadmap.h"

namespace {

using plumbline::LineReader;
using plumbline::readBuffer;
using plumbline::readBufferSpan;
using plumbline::reqRow;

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

  void write(std::string_view content) const {
    FUZZ_CHECK(ftruncate(fd_, 0) == 0);
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t n =
          pwrite(fd_, content.data() + done, content.size() - done, static_cast<off_t>(done));
      FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
  }

  const std::string& path() const { return path_; }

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

struct Lines {
  std::vector<std::string_view> lines;
  std::string error;  // the over-long-line error, if a line is too long
};

// The document's lines: each ends at a line feed, drops one carriage return at
// its end, and a last line without a line feed counts unless it is empty. A
// line longer than kMaxLineBytes, its carriage return counted, ends the lines.
Lines splitLines(std::string_view text) {
  Lines out;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    ++number;
    if (line.size() > LineReader::kMaxLineBytes) {
      out.error = "line " + std::to_string(number) + " is too long (more than 1048575 bytes)";
      return out;
    }
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.lines.push_back(line);
  }
  return out;
}

// The line reader gives exactly those lines, and then the same error.
void checkLineReader(const Lines& lines, const std::string& path, readBufferSpan memory) {
  LineReader reader(path, memory);
  std::string_view line;
  std::size_t i = 0;
  while (reader.next(line)) {
    FUZZ_CHECK(i < lines.lines.size() && line == lines.lines[i]);
    ++i;
  }
  FUZZ_CHECK(i == lines.lines.size());
  FUZZ_CHECK(reader.error() == lines.error);
}

void checkRoadmap(const Lines& lines, const plumbline::roadmapResult& got,
                  plumbline::completedMilestones& want) {
  FUZZ_CHECK(got.error == lines.error);
  if (lines.error.empty()) {
    for (std::string_view line : lines.lines) {
      if (auto version = plumbline::matchMilestoneHeading(line)) want.emplace(*version);
    }
  }
  FUZZ_CHECK(got.milestones == want);
}

void checkRequirements(const Lines& lines, const plumbline::requirementsResult& got,
                       std::vector<reqRow>& want) {
  FUZZ_CHECK(got.error == lines.error);
  if (lines.error.empty()) {
    for (std::string_view line : lines.lines) {
      if (auto row = plumbline::matchRequirementRow(line)) want.push_back(std::move(*row));
    }
  }
  FUZZ_CHECK(got.rows == want);
}

// The drift lines of a successful run, held against the rows and the set.
void checkDriftLines(const std::vector<std::string>& driftLines, const std::vector<reqRow>& rows,
                     const plumbline::completedMilestones& completed) {
  static const std::string kForward = "Pending, expected=Complete (direction=forward)";
  static const std::string kReverse =
      "Complete, expected=Pending (milestone not COMPLETE in ROADMAP) (direction=reverse)";
  std::map<std::string, std::size_t> linesPerId;
  std::string previous;
  for (const std::string& line : driftLines) {
    FUZZ_CHECK(line.substr(0, 2) == "  ");
    const std::size_t colon = line.find(": status=");
    FUZZ_CHECK(colon != std::string::npos);
    const std::string id = line.substr(2, colon - 2);
    const std::string rest = line.substr(colon + 9);
    FUZZ_CHECK(rest == kForward || rest == kReverse);
    FUZZ_CHECK(previous <= id);
    previous = id;
    ++linesPerId[id];
  }
  std::map<std::string, std::size_t> entriesPerId;
  std::map<std::string, std::size_t> rowsPerId;
  for (const reqRow& row : rows) {
    ++rowsPerId[row.id];
    if (plumbline::judgeRow(row, completed)) ++entriesPerId[row.id];
  }
  FUZZ_CHECK(linesPerId == entriesPerId);
  for (const auto& [id, count] : linesPerId) FUZZ_CHECK(count <= rowsPerId[id]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const DocumentFile roadmapFile("ROADMAP.md");
  static const DocumentFile requirementsFile("REQUIREMENTS.md");
  static const readBuffer buffer;
  const readBufferSpan memory = buffer.bytes();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view roadmap = input.substr(0, split);
  const std::string_view requirements =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  roadmapFile.write(roadmap);
  requirementsFile.write(requirements);
  const std::string& roadmapPath = roadmapFile.path();
  const std::string& requirementsPath = requirementsFile.path();

  const plumbline::verifyResult result = plumbline::verify(roadmapPath, requirementsPath, memory);

  const Lines roadmapLines = splitLines(roadmap);
  const Lines requirementsLines = splitLines(requirements);
  checkLineReader(roadmapLines, roadmapPath, memory);
  checkLineReader(requirementsLines, requirementsPath, memory);
  plumbline::completedMilestones completed;
  checkRoadmap(roadmapLines, plumbline::parseRoadmap(roadmapPath, memory), completed);
  std::vector<reqRow> rows;
  checkRequirements(requirementsLines, plumbline::parseRequirements(requirementsPath, memory),
                    rows);

  std::string wantError;
  if (!roadmapLines.error.empty()) {
    wantError = "parse roadmap " + plumbline::quote(roadmapPath) + ": " + roadmapLines.error;
  } else if (!requirementsLines.error.empty()) {
    wantError =
        "parse requirements " + plumbline::quote(requirementsPath) + ": " + requirementsLines.error;
  } else if (rows.empty()) {
    wantError = "no REQ rows found in " + requirementsPath;
  }
  FUZZ_CHECK(result.error == wantError);
  if (!result.error.empty()) {
    FUZZ_CHECK(result.drift.empty() && result.consistent == 0);
    return 0;
  }
  FUZZ_CHECK(result.drift.size() + result.consistent == rows.size());
  std::vector<std::string> driftLines;
  for (std::size_t i = 0; i < result.drift.size(); ++i) {
    driftLines.push_back(plumbline::driftLine(result.drift, i));
  }
  checkDriftLines(driftLines, rows, completed);
  return 0;
}
