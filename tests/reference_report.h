// The drift report as the simplest code makes it, kept as the reference that
// the command's report must equal byte for byte: every row judged by finding
// its versions in a plain scan, an entry of four strings for each drifting
// row, a stable sort of the entries by their identifier strings, and the
// report built up as one string. Also a generator of large tables for it.
#ifndef PLUMBLINE_TESTS_REFERENCE_REPORT_H_
#define PLUMBLINE_TESTS_REFERENCE_REPORT_H_

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

struct referenceRow {
  std::string id, phase, status;
};

struct referenceEntry {
  std::string id, current, want, dir;
};

// The drift lines of `rows`, each without a line feed.
inline std::vector<std::string> referenceDriftLines(const std::vector<referenceRow>& rows,
                                                    const std::set<std::string>& completed) {
  std::vector<referenceEntry> entries;
  for (const referenceRow& row : rows) {
    // Each v0. followed by digits, with all the digits, left to right.
    bool namesCompleted = false;
    const std::string& p = row.phase;
    for (std::size_t i = 0; i + 3 < p.size(); ++i) {
      if (p.compare(i, 3, "v0.") != 0 || !std::isdigit(static_cast<unsigned char>(p[i + 3]))) {
        continue;
      }
      std::size_t end = i + 3;
      while (end < p.size() && std::isdigit(static_cast<unsigned char>(p[end]))) ++end;
      namesCompleted = namesCompleted || completed.count(p.substr(i, end - i)) > 0;
      i = end - 1;
    }
    if (namesCompleted && row.status != "Complete") {
      entries.push_back({row.id, row.status, "Complete", "forward"});
    } else if (!namesCompleted && row.status == "Complete") {
      entries.push_back(
          {row.id, row.status, "Pending (milestone not COMPLETE in ROADMAP)", "reverse"});
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const referenceEntry& a, const referenceEntry& b) { return a.id < b.id; });
  std::vector<std::string> lines;
  for (const referenceEntry& e : entries) {
    lines.push_back("  " + e.id + ": status=" + e.current + ", expected=" + e.want +
                    " (direction=" + e.dir + ")");
  }
  return lines;
}

// The whole report, header and lines, or "" when nothing drifts.
inline std::string referenceReport(const std::vector<referenceRow>& rows,
                                   const std::set<std::string>& completed) {
  const std::vector<std::string> lines = referenceDriftLines(rows, completed);
  if (lines.empty()) return "";
  std::string report = "requirements drift detected (" + std::to_string(lines.size()) + "):\n";
  for (const std::string& line : lines) report += line + "\n";
  return report;
}

// `count` rows, about half of which drift against a set of several versions:
// identifiers in every letter case of REQ- with 1 to `maxDigits` digits,
// leading zeros among them, a quarter of them repeats of earlier ones; phases
// that name one to three versions of v0.1 to v0.12, in any order, or none.
inline std::vector<referenceRow> generatedRows(unsigned seed, int count, int maxDigits) {
  std::mt19937 random(seed);
  auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::vector<referenceRow> rows;
  for (int i = 0; i < count; ++i) {
    referenceRow row;
    if (i > 0 && below(4) == 0) {
      row.id = rows[static_cast<std::size_t>(below(i))].id;  // a repeated identifier
    } else {
      for (int letter = 0; letter < 3; ++letter) {
        const char upper = "REQ"[letter];
        row.id += below(5) == 0 ? static_cast<char>(upper | 0x20) : upper;
      }
      row.id += '-';
      for (int d = below(maxDigits) + 1; d > 0; --d) row.id += static_cast<char>('0' + below(10));
    }
    const int versions = below(4);
    for (int v = 0; v < versions; ++v) {
      if (v > 0) row.phase += below(2) == 0 ? ", " : "-";
      row.phase += "v0." + std::to_string(below(12) + 1);
    }
    if (versions == 0 && below(2) == 0) row.phase = "Phase 2";
    row.status = below(2) == 0 ? "Complete" : "Pending";
    rows.push_back(row);
  }
  return rows;
}

// A requirements table that the reader turns into exactly `rows`.
inline std::string tableOf(const std::vector<referenceRow>& rows) {
  std::string table = "# Requirements\n\n| ID | Text | Phase | Status |\n|---|---|---|---|\n";
  for (const referenceRow& row : rows) {
    table += "| " + row.id + " | x | " + row.phase + " | " + row.status + " |\n";
  }
  return table;
}

#endif  // PLUMBLINE_TESTS_REFERENCE_REPORT_H_
