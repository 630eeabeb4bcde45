// One keystroke in the search box at 100 000 cards, end to end: the filter
// text is given to the table, the table moves to the first match, the card
// list reloads its rows (in name order) and the card commands take the count
// of listed cards. Compared with the engine's filtered record count alone.
// Then a contents search typed key by key over realistic cards.
#include <QCoreApplication>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "cards/card_commands.h"
#include "cards/card_table.h"
#include "generated_cards.h"
#include "sample_cards.h"
#include "ui/card_list_model.h"

namespace notavo {
namespace {

TzebMemTable& Cards() {
  static std::unique_ptr<TzebMemTable> cards = bench::MakeSampleCards();
  return *cards;
}

// Alternates between two texts so that every iteration changes the search.
const char* SearchText(int64_t iteration) {
  return iteration % 2 == 0 ? "r 12" : "r 123";
}

void BM_EngineFilteredCount(benchmark::State& state) {
  TzebMemTable& cards = Cards();
  int64_t iteration = 0;
  for (auto _ : state) {
    cards.SetFilter(CardCommands::SearchFilterText(SearchText(iteration++), SearchField::kNames));
    cards.SetFiltered(true);
    benchmark::DoNotOptimize(cards.RecordCount());
  }
  cards.SetFiltered(false);
}
BENCHMARK(BM_EngineFilteredCount)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
  TzebMemTable& cards = Cards();
  CardCommands commands(cards);
  CardListModel model(cards);
  model.Reload();
  int64_t iteration = 0;
  for (auto _ : state) {
    commands.Search(SearchText(iteration++), SearchField::kNames);
    model.Reload();
    benchmark::DoNotOptimize(model.rowCount() >= 1);
  }
  state.counters["listed"] = model.rowCount();
  commands.Search("", SearchField::kNames);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// A new card at 100 000 cards: the post, then the card list sorting every
// name again.
void BM_NewCardWithList(benchmark::State& state) {
  TzebMemTable& cards = Cards();
  CardCommands commands(cards);
  CardListModel model(cards);
  model.Reload();
  int64_t iteration = 0;
  for (auto _ : state) {
    commands.AddCard("New card " + std::to_string(iteration++), 46000.5);
    model.Reload();
  }
  state.counters["listed"] = model.rowCount();
}
BENCHMARK(BM_NewCardWithList)->Unit(benchmark::kMillisecond);

// A word of the generated bodies whose last six letters are the rare
// "OPLOST": its prefixes go from most cards down to a few hundred in 100 000.
constexpr std::string_view kTypedWord = "HOPLOST";

TzebMemTable& GeneratedCards(int count) {
  static std::map<int, std::unique_ptr<TzebMemTable>> loaded;
  std::unique_ptr<TzebMemTable>& cards = loaded[count];
  if (!cards) cards = bench::LoadGeneratedCards(count);
  return *cards;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Typing the word into a contents search, one key at a time, each key's
// search running to its end as when the keys come slower than the searches:
// what the window does for a key, without painting. The counters give each
// key's mean time in milliseconds (key1 .. key7) and the cards the whole
// word lists.
void BM_TypingContentsSearch(benchmark::State& state) {
  TzebMemTable& cards = GeneratedCards(static_cast<int>(state.range(0)));
  CardCommands commands(cards);
  CardListModel model(cards);
  model.Reload();
  std::vector<double> key_milliseconds(kTypedWord.size());
  for (auto _ : state) {
    for (size_t key = 1; key <= kTypedWord.size(); ++key) {
      const auto start = std::chrono::steady_clock::now();
      commands.Search(kTypedWord.substr(0, key), SearchField::kContents);
      model.Reload();
      benchmark::DoNotOptimize(model.RowOf(cards.CurrentStoredRow()));
      key_milliseconds[key - 1] += MillisecondsSince(start);
    }
    state.PauseTiming();
    state.counters["listed"] = model.rowCount();
    commands.Search("", SearchField::kContents);
    model.Reload();
    state.ResumeTiming();
  }
  for (size_t key = 0; key < key_milliseconds.size(); ++key) {
    state.counters["key" + std::to_string(key + 1)] =
        key_milliseconds[key] / static_cast<double>(state.iterations());
  }
}
BENCHMARK(BM_TypingContentsSearch)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace notavo

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
