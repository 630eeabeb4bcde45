// Appending, posting and walking 100 000 cards with ~1 KB bodies through the
// dataset framework, as the window does. Reports the time per card and the
// memory each card costs beyond its name and body bytes.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "cards/card_table.h"
#include "sample_cards.h"

namespace notavo {
namespace {

using bench::kCards;

void AppendCards(TzebMemTable& cards, const std::vector<std::string>& names,
                 const std::vector<std::string>& bodies) {
  TField& name = cards.FieldByName(kCardName);
  TField& text = cards.FieldByName(kCardText);
  TField& created = cards.FieldByName(kCardDateCreated);
  cards.SetAutoIncMinValue(1);
  for (size_t i = 0; i < names.size(); ++i) {
    cards.Append();
    name.SetAsString(names[i]);
    created.SetAsDateTime(46000.5);
    text.SetAsString(bodies[i]);
    cards.Post();
  }
}

// The names and bodies are built before the timed loop, so only appending and posting is measured;
// payload is the byte count of all of them together.
void BM_AppendAndPostCards(benchmark::State& state) {
  std::vector<std::string> names, bodies;
  size_t payload = 0;
  for (int i = 0; i < kCards; ++i) {
    names.push_back(bench::CardName(i));
    bodies.push_back(bench::BodyFor(i));
    payload += names.back().size() + bodies.back().size();
  }
  // Heap growth minus payload. Only the last iteration's value is reported: a heap growth of 130
  // MB against a 110 MB payload gives 20 MB over 100 000 cards, or 200 bytes per card.
  size_t overhead = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto cards = CreateCardTable();
    // The previous table is already freed. Trimming here lets the baseline reading start from the
    // new, empty table.
    malloc_trim(0);
    const size_t before = bench::HeapInUse();
    state.ResumeTiming();
    AppendCards(*cards, names, bodies);
    state.PauseTiming();
    overhead = bench::HeapInUse() - before - payload;
    // The table is destroyed while timing is paused, so its teardown is not counted as append
    // time.
    cards.reset();
    state.ResumeTiming();
  }
  // With the iteration-invariant rate and invert flags, the counter is total time divided by cards
  // appended, shown as time per card.
  state.counters["ns_per_card"] = benchmark::Counter(
      static_cast<double>(kCards),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["overhead_bytes_per_card"] = static_cast<double>(overhead) / kCards;
}
BENCHMARK(BM_AppendAndPostCards)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WalkCards(benchmark::State& state) {
  auto cards = bench::MakeSampleCards();
  TField& id = cards->FieldByName(kCardId);
  for (auto _ : state) {
    int64_t sum = 0;
    // The ids are summed into a value kept from the optimiser, so the walk cannot be dropped.
    for (cards->First(); !cards->Eof(); cards->Next()) sum += id.AsInteger();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_card"] = benchmark::Counter(
      static_cast<double>(kCards),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkCards)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace notavo

BENCHMARK_MAIN();
