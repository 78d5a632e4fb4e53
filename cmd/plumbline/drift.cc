#include "drift.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "digits.h"
#include "quote.h"
#include "read_buffer.h"
#include "requirements.h"
#include "roadmap.h"

namespace plumbline {

std::string_view nextMilestoneVersion(std::string_view phase, std::size_t& from) {
  const char* const data = phase.data();
  const std::size_t size = phase.size();
  for (std::size_t at = from; at + 3 < size; ++at) {
    if (data[at] != 'v' || data[at + 1] != '0' || data[at + 2] != '.' || !isDigit(data[at + 3])) {
      continue;
    }
    std::size_t end = at + 4;
    while (end < size && isDigit(data[end])) ++end;
    from = end;
    return std::string_view(data + at, end - at);
  }
  from = size;
  return {};
}

namespace {

constexpr std::size_t kVersionPrefixBytes = 3;  // v0.
constexpr std::size_t kMaxWordDigits = 15;

// The word of a version token (v0. and its digits, as nextMilestoneVersion()
// gives it), or nothing when it has more than kMaxWordDigits digits.
std::optional<std::uint64_t> versionWord(std::string_view version) {
  // A token holds v0. and at least one digit: no check of the offset.
  const std::string_view digits(version.data() + kVersionPrefixBytes,
                                version.size() - kVersionPrefixBytes);
  if (digits.size() > kMaxWordDigits) return std::nullopt;
  return appendKnownDigitNibbles(0, digits);
}

// Up to this many completed versions are looked through one by one, which for
// so few costs less than halving the range; more, by halving it.
constexpr std::size_t kFewWords = 8;

template <class T>
void sortDroppingRepeats(std::vector<T>& all) {
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
}

// Drops the repeated elements of `all` once the room for them is full, and
// makes more room only when that leaves more than half of it taken: until the
// next time, at least half as many again are added, so that a roadmap that
// names the same milestones over and over costs no more memory than their
// number and each one added costs a share of one sort.
template <class T>
void makeRoomForOneMore(std::vector<T>& all) {
  if (all.size() < all.capacity()) return;
  sortDroppingRepeats(all);
  if (all.size() > all.capacity() / 2) all.reserve(2 * all.capacity());
}

}  // namespace

void completedVersions::add(std::string_view version) {
  const auto word = versionWord(version);
  if (!word) {
    makeRoomForOneMore(long_);
    long_.emplace_back(version);
    return;
  }
  if (many_.empty()) {
    for (std::size_t i = 0; i < fewCount_; ++i) {
      if (few_[i] == *word) return;
    }
    if (fewCount_ < kInlineWords) {
      few_[fewCount_++] = *word;
      return;
    }
    many_.assign(few_, few_ + fewCount_);
  }
  makeRoomForOneMore(many_);
  many_.push_back(*word);
}

void completedVersions::seal() {
  sortDroppingRepeats(long_);
  if (many_.empty()) {
    std::sort(few_, few_ + fewCount_);
    wordsBegin_ = few_;
    wordsEnd_ = few_ + fewCount_;
  } else {
    sortDroppingRepeats(many_);
    wordsBegin_ = many_.data();
    wordsEnd_ = many_.data() + many_.size();
  }
}

bool completedVersions::contains(std::string_view version) const {
  if (const auto word = versionWord(version)) {
    if (wordsEnd_ - wordsBegin_ <= static_cast<std::ptrdiff_t>(kFewWords)) {
      for (const std::uint64_t* at = wordsBegin_; at != wordsEnd_; ++at) {
        if (*at == *word) return true;
      }
      return false;
    }
    return std::binary_search(wordsBegin_, wordsEnd_, *word);
  }
  return !long_.empty() &&
         std::binary_search(long_.begin(), long_.end(), version, std::less<std::string_view>());
}

// A version that appears twice is looked up twice, which changes nothing: the
// row names a completed milestone as soon as one of its versions is found.
std::optional<driftDirection> judgeRow(const reqRowView& row, const completedVersions& completed) {
  bool namesCompleted = false;
  std::size_t from = 0;
  while (!namesCompleted) {
    const std::string_view version = nextMilestoneVersion(row.phase, from);
    if (version.empty()) break;
    namesCompleted = completed.contains(version);
  }
  const bool isComplete =
      row.status.size() == 8 && std::memcmp(row.status.data(), "Complete", 8) == 0;
  if (namesCompleted == isComplete) return std::nullopt;
  return namesCompleted ? driftDirection::forward : driftDirection::reverse;
}

namespace {

struct tableVerdict {
  std::size_t rows = 0;
  std::string error;  // the table's own, empty on success
};

// Judges each row of the table as it is read, adding the entry of each one
// that drifts to `drift`. The loop over the rows is the hot path of every
// run, so all it calls is compiled into it: reading the next row, judging
// it, looking up its versions and adding its entry take no call of their own.
[[gnu::flatten]] tableVerdict judgeTable(tableReader& table, const completedVersions& completed,
                                         driftReport& drift) {
  tableVerdict verdict;
  reqRowView row;
  while (table.next(row)) {
    ++verdict.rows;
    if (const auto dir = judgeRow(row, completed)) [[unlikely]]
      drift.addRowId(row.id, *dir);
  }
  verdict.error = table.error();
  return verdict;
}

}  // namespace

verifyResult verify(std::string_view roadmapPath, std::string_view requirementsPath,
                    readBufferSpan memory) {
  completedVersions completed;
  {
    roadmapReader roadmap(roadmapPath, memory);  // closed at the end of the block
    std::string_view version;
    while (roadmap.next(version)) completed.add(version);
    if (!roadmap.error().empty()) {
      return {{}, 0, "parse roadmap " + quote(roadmapPath) + ": " + roadmap.error()};
    }
  }
  completed.seal();
  driftReport drift;
  tableVerdict table;
  {
    tableReader reader(requirementsPath, memory);  // closed at the end of the block
    table = judgeTable(reader, completed, drift);
  }
  if (!table.error.empty()) {
    return {{}, 0, "parse requirements " + quote(requirementsPath) + ": " + table.error};
  }
  if (table.rows == 0) {
    return {{}, 0, std::string("no REQ rows found in ").append(requirementsPath)};
  }
  const std::size_t consistent = table.rows - drift.size();
  drift.sort();
  return {std::move(drift), consistent, {}};
}

}  // namespace plumbline
