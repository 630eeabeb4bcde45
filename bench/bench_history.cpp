// The history's cost: a one-card save of 100 000 cards (~110 MB) with and
// without its version kept, one append to a history of a million versions,
// and listing a card's versions and the deleted cards from that history (a
// full pass over the record heads; ten million versions take ten times as
// long).

#include <memory>
#include <string>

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
  ScratchFolder folder;
  std::unique_ptr<TzebMemTable> cards = bench::MakeSampleCards();
  NoDialogs dialogs;
  DataFilePersistence persistence{*cards, dialogs, folder.Path("cards.data")};
  int edits = 0;

  SavedCards() { persistence.SaveDataFile(); }
};

SavedCards& Saved() {
  static SavedCards saved;
  return saved;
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
  const bool keep_version = state.range(0) != 0;
  SavedCards& saved = Saved();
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
BENCHMARK(BM_OneCardSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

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
