#include "explain.h"

#include <cstddef>

#include "diagnostics.h"
#include "drift.h"
#include "fences.h"
#include "fresh_ids.h"
#include "heading_repair.h"
#include "line_reader.h"
#include "output.h"
#include "quote.h"
#include "read_buffer.h"
#include "roadmap.h"
#include "row_repair.h"
#include "row_scan.h"

namespace plumbline::explain {

namespace {

std::string roadmapError(std::string_view path, const std::string& error) {
  return "parse roadmap " + quote(path) + ": " + error;
}

std::string tableError(std::string_view path, const std::string& error) {
  return "parse requirements " + quote(path) + ": " + error;
}

// The roadmap's completed milestones, read to its end through `memory`.
std::string readCompleted(std::string_view path, readBufferSpan memory,
                          completedVersions& completed) {
  lineReader lines(path, memory);
  std::string_view line;
  while (lines.nextWithPrefix("##", line)) {
    if (const auto version = matchMilestoneHeading(line)) completed.add(*version);
  }
  completed.seal();
  return lines.error();
}

// Reads the table to its end, for its errors alone: the lines are passed
// over in bulk (lineReader::nextWithPrefix), since a text line that starts
// with a zero byte is next to unheard of, and one that does is handed out
// and dropped all the same.
std::string readThrough(std::string_view path, readBufferSpan memory) {
  lineReader lines(path, memory);
  std::string_view line;
  while (lines.nextWithPrefix(std::string_view("\0", 1), line)) {
  }
  return lines.error();
}

std::string explainRoadmap(std::string_view path, readBufferSpan memory, diagnosticWriter& says) {
  lineReader lines(path, memory);
  fenceTracker fences;
  std::string_view line;
  for (std::size_t number = 1; lines.next(line); ++number) {
    const bool inBlock = fences.inside(line);
    if (matchMilestoneHeading(line)) {
      if (inBlock) says.countedInCodeBlock(number, line);
    } else if (!inBlock) {
      if (const auto why = explainHeading(line)) says.notCounted(number, *why);
    }
  }
  return lines.error();
}

std::string explainTable(std::string_view path, readBufferSpan memory,
                         const completedVersions& completed, diagnosticWriter& says) {
  lineReader lines(path, memory);
  fenceTracker fences;
  freshIds ids(path);
  std::size_t rows = 0;
  std::string_view line;
  reqRowView row;
  for (std::size_t number = 1; lines.next(line); ++number) {
    const bool inBlock = fences.inside(line);
    if (rowScan::scanRow(line, rowScan::lineFeeds::impossible, row)) {
      ++rows;
      if (inBlock) says.countedInCodeBlock(number, line);
      // Most phases name a milestone in their first bytes; only the others
      // are looked at for versions written otherwise.
      std::size_t from = 0;
      if (nextMilestoneVersion(row.phase, from).empty()) {
        if (const auto why = explainPhase(line, row)) says.notCounted(number, *why);
      }
      if (const auto dir = judgeRow(row, completed)) says.drift(number, row.id, *dir);
    } else if (!inBlock) {
      if (const auto why = explainRow(line, ids)) says.notCounted(number, *why);
    }
  }
  if (lines.error().empty() && rows == 0) says.noRows();
  return lines.error();
}

}  // namespace

explainResult explainDocuments(std::string_view roadmapPath, std::string_view tablePath, int fd) {
  const readBuffer reading;
  completedVersions completed;
  if (std::string error = readCompleted(roadmapPath, reading.bytes(), completed); !error.empty()) {
    return {roadmapError(roadmapPath, error), false};
  }
  if (std::string error = readThrough(tablePath, reading.bytes()); !error.empty()) {
    return {tableError(tablePath, error), false};
  }

  const readBuffer writing;
  bufferedOutput out(fd, writing.bytes());
  diagnosticWriter says(out);
  explainResult result;
  says.document(roadmapPath);
  if (std::string error = explainRoadmap(roadmapPath, reading.bytes(), says); !error.empty()) {
    result.error = roadmapError(roadmapPath, error);
  } else {
    says.document(tablePath);
    if (std::string tableErr = explainTable(tablePath, reading.bytes(), completed, says);
        !tableErr.empty()) {
      result.error = tableError(tablePath, tableErr);
    }
  }
  out.flush();
  result.wrote = says.wrote();
  return result;
}

}  // namespace plumbline::explain
