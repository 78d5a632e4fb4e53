/*
 * Computes a run's expected result in stages: split both texts into lines, extract completed
 * versions and requirement rows, compare them, then format the output. Line views point into the
 * caller's texts, which must outlive any use of them, whereas versions and rows own their strings.
 * Errors travel as non-empty strings: splitDocument sets one, run adds the path to it, and
 * outcomeOf turns it into status 2.
 */
#include "run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "patterns.h"

namespace reference {
namespace {

// `format` filled in by snprintf.
template <class... Args>
std::string formatted(const char* format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  if (size < 0) std::abort();
  // The extra byte is for the NUL that snprintf writes; pop_back then removes it, so the string
  // ends with the last formatted character.
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.pop_back();
  return out;
}

// The quoted form of a path of printable ASCII: between double quotes, a
// double quote and a backslash each after a backslash.
std::string quoted(const std::string& path) {
  std::string out = "\"";
  for (const char c : path) {
    // Where char is signed, bytes from 0x80 up are negative and the first comparison catches them;
    // where it is unsigned, the second does.
    if (c < 0x20 || c > 0x7E) std::abort();  // beyond what the model knows
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool byteLess(const std::string& a, const std::string& b) {
  // Compared as plain signed char, a byte such as 0xC3 would sort before every ASCII letter.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

struct entry {
  std::string id, current, want, dir;
};

}  // namespace

documentLines splitDocument(std::string_view text) {
  documentLines out;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    ++number;
    if (line.size() > kMaxLineBytes) {
      out.error = formatted("line %zu is too long (more than %zu bytes)", number, kMaxLineBytes);
      return out;
    }
    // The line feed goes with its line, so "a\n" leaves nothing and gives one line, while "a\n\nb"
    // gives three, the middle one empty.
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.lines.push_back(line);
  }
  return out;
}

std::set<std::string> completedOf(const documentLines& roadmap) {
  std::set<std::string> completed;
  for (const std::string_view line : roadmap.lines) {
    if (const auto version = plumbline::captureMilestoneHeading(line)) {
      completed.emplace(*version);
    }
  }
  return completed;
}

std::vector<plumbline::reqRow> rowsOf(const documentLines& table) {
  std::vector<plumbline::reqRow> rows;
  for (const std::string_view line : table.lines) {
    if (auto row = plumbline::captureRequirementRow(line)) rows.push_back(std::move(*row));
  }
  return rows;
}

std::vector<std::string> driftLines(const std::vector<plumbline::reqRow>& rows,
                                    const std::set<std::string>& completed) {
  std::vector<entry> entries;
  for (const plumbline::reqRow& row : rows) {
    // One completed version is enough: with v0.1 completed, a Pending row for "v0.1, v0.4" drifts
    // forward. A phase that names no version counts as not completed, so a Complete row there
    // drifts in reverse.
    bool namesCompleted = false;
    for (const std::string& version : plumbline::captureMilestoneVersions(row.phase)) {
      if (completed.count(version) != 0) namesCompleted = true;
    }
    if (namesCompleted && row.status != "Complete") {
      entries.push_back({row.id, row.status, "Complete", "forward"});
    } else if (!namesCompleted && row.status == "Complete") {
      entries.push_back(
          {row.id, row.status, "Pending (milestone not COMPLETE in ROADMAP)", "reverse"});
    }
  }
  // The order is by bytes, not by number: REQ-10 comes before REQ-2.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const entry& a, const entry& b) { return byteLess(a.id, b.id); });
  std::vector<std::string> lines;
  for (const entry& e : entries) {
    lines.push_back(formatted("  %s: status=%s, expected=%s (direction=%s)", e.id.c_str(),
                              e.current.c_str(), e.want.c_str(), e.dir.c_str()));
  }
  return lines;
}

documents read(std::string_view roadmap, std::string_view table) {
  documents out{splitDocument(roadmap), splitDocument(table), {}, {}};
  // A document with an over-long line keeps the lines before it, but nothing is extracted from
  // them.
  if (out.roadmap.error.empty()) out.completed = completedOf(out.roadmap);
  if (out.table.error.empty()) out.rows = rowsOf(out.table);
  return out;
}

runResult run(const documents& docs, const std::string& roadmapPath, const std::string& tablePath) {
  // When both documents have errors, only the roadmap's is reported.
  if (!docs.roadmap.error.empty()) {
    return {{}, 0, "parse roadmap " + quoted(roadmapPath) + ": " + docs.roadmap.error};
  }
  if (!docs.table.error.empty()) {
    return {{}, 0, "parse requirements " + quoted(tablePath) + ": " + docs.table.error};
  }
  // This must come after the error checks, since a table that failed to split has no rows either
  // and would be reported as empty. The path stands here as given, without quotes.
  if (docs.rows.empty()) return {{}, 0, "no REQ rows found in " + tablePath};
  runResult result;
  result.drift = driftLines(docs.rows, docs.completed);
  // A row adds at most one drift line, so the subtraction cannot wrap below zero.
  result.consistent = docs.rows.size() - result.drift.size();
  return result;
}

runResult run(std::string_view roadmap, std::string_view table, const std::string& roadmapPath,
              const std::string& tablePath) {
  return run(read(roadmap, table), roadmapPath, tablePath);
}

outcome outcomeOf(const runResult& result) {
  // The error is tested first because a failed run also has an empty drift list, which would
  // otherwise read as success with 0 consistent requirements.
  if (!result.error.empty()) return {2, "", "plumbline: " + result.error + "\n"};
  if (result.drift.empty()) {
    return {0,
            formatted("\xe2\x9c\x93 %zu requirements consistent with roadmap\n", result.consistent),
            ""};
  }
  std::string err = formatted("requirements drift detected (%zu):\n", result.drift.size());
  for (const std::string& line : result.drift) err += line + "\n";
  return {1, "", err};
}

}  // namespace reference
