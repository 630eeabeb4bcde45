// One keystroke in the search box at 100 000 cards, end to end: the filter
// text is given to the table, the table moves to the first match, the card
// list reloads its rows (in name order) and the card commands take the count
// of listed cards. Compared with the engine's filtered record count alone.
#include <QCoreApplication>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "cards/card_commands.h"
#include "cards/card_table.h"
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

}  // namespace
}  // namespace notavo

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
