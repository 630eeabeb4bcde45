// The history's cost: a one-card save of 100 000 cards (~110 MB; and of
// 1 000 000 with NOTAVO_BENCH_MILLION=1) with and without its version kept, one append to a history of a million versions,
// and listing a card's versions and the deleted cards from that history (a
// full pass over the record heads; ten million versions take ten times as
// long).

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "cards/card_table.h"
#include "cards/replaced_versions.h"
#include "sample_cards.h"
#include "scratch_folder.h"
#include "storage/data_file_dialogs.h"
#include "storage/data_file_persistence.h"
#include "storage/history_file.h"

namespace notavo {
namespace {

constexpr int kHistoryVersions = 1'000'000;
constexpr int kHistoryCards = 100'000;

using bench::ScratchFolder;

class NoDialogs : public DataFileDialogs {
 public:
  BackupAnswer AskUseBackup(const BackupQuestion&) override { return BackupAnswer::kNo; }
  void ShowMessage(const std::string&) override {}
  void RequestTermination() override {}
};

struct SavedCards {
  explicit SavedCards(int count) : count(count), cards(bench::MakeSampleCards(count)) {
    persistence.SaveDataFile();
  }

  int count;
  ScratchFolder folder;
  std::unique_ptr<TzebMemTable> cards;
  NoDialogs dialogs;
  DataFilePersistence persistence{*cards, dialogs, folder.Path("cards.data")};
  int edits = 0;
};

// One card file at a time: a million cards take a few gigabytes.
SavedCards& Saved(int count) {
  static std::unique_ptr<SavedCards> saved;
  if (!saved || saved->count != count) {
    saved.reset();
    saved = std::make_unique<SavedCards>(count);
  }
  return *saved;
}

void CardCounts(benchmark::internal::Benchmark* benchmark) {
  const char* million = std::getenv("NOTAVO_BENCH_MILLION");
  std::vector<int> counts = {100'000};
  if (million != nullptr && std::string_view(million) == "1") counts.push_back(1'000'000);
  for (const int count : counts) {
    for (const int keep_version : {0, 1}) benchmark->Args({count, keep_version});
  }
}

// A history of a million versions of 100 000 cards, bodies of about 200
// bytes, every tenth version a deletion.
struct LongHistory {
  ScratchFolder folder;
  std::string path = HistoryPathFor(folder.Path("cards.data"));

  LongHistory() {
    const std::string body(200, 'b');
    std::vector<CardVersion> versions;
    for (int index = 0; index < kHistoryVersions; ++index) {
      const VersionEnd end = index % 10 == 9 ? VersionEnd::kDeleted : VersionEnd::kEdited;
      versions.push_back(CardVersion{index % kHistoryCards, bench::CardName(index % kHistoryCards),
                                     body, 46000, 46000, end});
      if (versions.size() == 10'000) {
        AppendToHistory(path, versions, HistoryLimits(), int64_t{1} << 40, 46000,
                        [](const std::string&) {});
        versions.clear();
      }
    }
  }
};

LongHistory& History() {
  static LongHistory history;
  return history;
}

void BM_OneCardSave(benchmark::State& state) {
  SavedCards& saved = Saved(static_cast<int>(state.range(0)));
  const bool keep_version = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    saved.cards->First();
    std::vector<CardVersion> replaced;
    if (keep_version) replaced.push_back(VersionOfCurrentCard(*saved.cards, VersionEnd::kEdited));
    saved.cards->Edit();
    saved.cards->FieldByName(kCardText).SetAsString("edit " + std::to_string(++saved.edits));
    saved.cards->Post();
    state.ResumeTiming();
    saved.persistence.SaveDataFile(BackupStep::kBackUpDataFile, std::move(replaced));
  }
  state.SetLabel(keep_version ? "with history" : "without history");
}
BENCHMARK(BM_OneCardSave)->Apply(CardCounts)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AppendOneVersionToAMillion(benchmark::State& state) {
  LongHistory& history = History();
  const CardVersion version{7, "Card 7", std::string(1000, 'e'), 46000, 46001,
                            VersionEnd::kEdited};
  for (auto _ : state) {
    AppendToHistory(history.path, {version}, HistoryLimits(), int64_t{1} << 40, 46001,
                    [](const std::string&) {});
  }
}
BENCHMARK(BM_AppendOneVersionToAMillion)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ListOneCardsVersionsOfAMillion(benchmark::State& state) {
  LongHistory& history = History();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ListCardVersions(history.path, 12345).Versions.size());
  }
}
BENCHMARK(BM_ListOneCardsVersionsOfAMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListDeletedCardsOfAMillion(benchmark::State& state) {
  LongHistory& history = History();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ListDeletedCards(history.path).Versions.size());
  }
}
BENCHMARK(BM_ListDeletedCardsOfAMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace notavo

BENCHMARK_MAIN();
