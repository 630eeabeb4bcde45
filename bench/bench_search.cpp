// The search bar's filters over 100 000 cards with ~1 KB bodies, against a
// plain scan that counts the same matches: each stored row's text, folded
// to upper case (a-z only, as the filter folds) and searched for the folded
// text. Prints how much slower the filter is than the scan.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cards/card_table.h"
#include "sample_cards.h"

namespace notavo {
namespace {

using bench::kCards;
// Rare enough that most rows are read to their end, as while a user types.
constexpr const char* kSearchText = "4711";

TzebMemTable& Cards() {
  static const std::unique_ptr<TzebMemTable> cards = bench::MakeSampleCards();
  return *cards;
}

char Fold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

int CountByScan(TzebMemTable& cards, const char* field_name, std::string_view text) {
  const TField& field = cards.FieldByName(field_name);
  std::string needle(text);
  std::transform(needle.begin(), needle.end(), needle.begin(), Fold);
  std::string folded;
  int count = 0;
  for (TzebRow* row : cards.CurrentIndex().References) {
    const std::string_view value = cards.FieldText(row, field);
    folded.resize(value.size());
    std::transform(value.begin(), value.end(), folded.begin(), Fold);
    if (folded.find(needle) != std::string::npos) ++count;
  }
  return count;
}

int CountByFilter(TzebMemTable& cards, const char* field_name, std::string_view text) {
  cards.SetFilter(std::string("UPPER( ") + field_name + " ) LIKE UPPER( '*" + std::string(text) +
                  "*' )");
  cards.SetFiltered(true);
  const int count = cards.RecordCount();
  cards.SetFiltered(false);
  return count;
}

void Run(benchmark::State& state, int (*count)(TzebMemTable&, const char*, std::string_view),
         const char* field_name) {
  TzebMemTable& cards = Cards();
  int matches = 0;
  for (auto _ : state) {
    matches = count(cards, field_name, kSearchText);
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = matches;
}

void BM_NamesBaseline(benchmark::State& state) {
  Run(state, CountByScan, kCardName);
}
void BM_NamesFilter(benchmark::State& state) {
  Run(state, CountByFilter, kCardName);
}
void BM_ContentsBaseline(benchmark::State& state) {
  Run(state, CountByScan, kCardText);
}
void BM_ContentsFilter(benchmark::State& state) {
  Run(state, CountByFilter, kCardText);
}
BENCHMARK(BM_NamesBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamesFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentsBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContentsFilter)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        milliseconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const char* subject : {"Names", "Contents"}) {
      const std::string name = subject;
      const auto filter = milliseconds_.find("BM_" + name + "Filter");
      const auto baseline = milliseconds_.find("BM_" + name + "Baseline");
      if (filter == milliseconds_.end() || baseline == milliseconds_.end()) continue;
      std::printf("%-8s filter %.1f ms, scan %.1f ms: %.2fx\n", subject, filter->second,
                  baseline->second, filter->second / baseline->second);
    }
  }

 private:
  std::map<std::string, double> milliseconds_;
};

}  // namespace
}  // namespace notavo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  notavo::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
