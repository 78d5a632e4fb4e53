// Micro-benchmarks of the report's sort on a million narrow words, as the
// report makes them, each reporting the words sorted per second: identifiers
// numbered in order as tables number them, one in seven in lower case; the
// same in all eight letter cases in turns; two runs of random keys whose
// words come in turns; and words in no order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "packed_id.h"
#include "word_sort.h"

namespace {

constexpr std::size_t kWords = 1000000;

// The narrow word of identifier `prefix` + `number` and a direction bit.
std::uint32_t narrowWord(const char* prefix, std::size_t number) {
  const std::string id = prefix + std::to_string(number);
  return plumbline::packTopOfRowId(id) | static_cast<std::uint32_t>(number & 1);
}

std::vector<std::uint32_t> numbered(bool allCases) {
  static const char* const kCases[] = {"REQ-", "REq-", "ReQ-", "Req-",
                                       "rEQ-", "rEq-", "reQ-", "req-"};
  std::vector<std::uint32_t> words;
  // Up to seven digits, as narrow words hold.
  for (std::size_t n = 1; n <= kWords; ++n) {
    const char* prefix = allCases ? kCases[n % 8] : n % 7 == 3 ? "req-" : "REQ-";
    words.push_back(narrowWord(prefix, n % 10000000));
  }
  return words;
}

std::vector<std::uint32_t> twoRandomRunsInTurns() {
  std::mt19937 random(7);
  std::vector<std::uint32_t> a(kWords / 2), b(kWords / 2);
  for (std::uint32_t& w : a) w = random() & ~1u;
  for (std::uint32_t& w : b) w = random() & ~1u;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::uint32_t> inNoOrder() {
  std::mt19937 random(8);
  std::vector<std::uint32_t> words(kWords);
  for (std::uint32_t& w : words) w = static_cast<std::uint32_t>(random());
  return words;
}

void sortWords(benchmark::State& state, const std::vector<std::uint32_t>& words) {
  std::vector<std::uint32_t> sorted;
  for (auto _ : state) {
    state.PauseTiming();
    sorted = words;
    state.ResumeTiming();
    plumbline::stableSortFromBit(sorted, 1);
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(words.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::vector<std::uint32_t> usual = numbered(false);
  const std::vector<std::uint32_t> mixed = numbered(true);
  const std::vector<std::uint32_t> runs = twoRandomRunsInTurns();
  const std::vector<std::uint32_t> random = inNoOrder();
  benchmark::RegisterBenchmark("stableSortFromBit/numbered_one_in_seven_lower", sortWords, usual);
  benchmark::RegisterBenchmark("stableSortFromBit/numbered_eight_cases", sortWords, mixed);
  benchmark::RegisterBenchmark("stableSortFromBit/two_random_runs_in_turns", sortWords, runs);
  benchmark::RegisterBenchmark("stableSortFromBit/no_order", sortWords, random);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
