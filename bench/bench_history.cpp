// The history's cost on realistic cards (bench/data/make_cards.py, kept in
// build/bench/cards-cache): a one-card save of 100 000 cards with and
// without its version kept; on a history of ten versions of each of those
// cards, the last of every tenth card a deletion (1 000 000 versions, about
// 1 GB): one append, the reads behind the History and Deleted Cards dialogs
// (the whole pass without an index, the pass that makes the index, and the
// listings through it, with the progress the dialogs show) and the read of
// the selected version's text. NOTAVO_BENCH_MILLION=1 adds
// 1 000 000 cards, and so 10 000 000 versions (about 10 GB, built once and
// kept in the cache folder).

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "cards/card_table.h"
#include "cards/replaced_versions.h"
#include "generated_cards.h"
#include "scratch_folder.h"
#include "storage/data_file_dialogs.h"
#include "storage/data_file_persistence.h"
#include "storage/history_file.h"
#include "storage/history_index.h"

namespace notavo {
namespace {

constexpr int kVersionsPerCard = 10;
constexpr size_t kAppendBatch = 100'000;
// 2026-01-01, and the first saves a year before it.
constexpr double kNow = 46023;

using bench::ScratchFolder;

class NoDialogs : public DataFileDialogs {
 public:
  BackupAnswer AskUseBackup(const BackupQuestion&) override { return BackupAnswer::kNo; }
  void ShowMessage(const std::string&) override {}
  void RequestTermination() override {}
};

void IgnoreNotice(const std::string&) {}

struct SavedCards {
  explicit SavedCards(int count) : count(count), cards(bench::LoadGeneratedCards(count)) {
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

std::vector<int64_t> CardCounts() {
  const char* million = std::getenv("NOTAVO_BENCH_MILLION");
  std::vector<int64_t> counts = {100'000};
  if (million != nullptr && std::string_view(million) == "1") counts.push_back(1'000'000);
  return counts;
}

// Ten versions of every card, a day apart, in saves of many cards each.
void WriteHistoryOf(TzebMemTable& cards, const std::string& path) {
  std::vector<CardVersion> versions;
  const auto append = [&] {
    AppendToHistory(path, versions, HistoryLimits(), int64_t{1} << 50, kNow, IgnoreNotice);
    versions.clear();
  };
  for (int round = 0; round < kVersionsPerCard; ++round) {
    const bool last = round == kVersionsPerCard - 1;
    for (cards.First(); !cards.Eof(); cards.Next()) {
      CardVersion& version =
          versions.emplace_back(VersionOfCurrentCard(cards, VersionEnd::kEdited));
      version.Replaced = kNow - 365 + round;
      if (last && version.Id % 10 == 0) version.End = VersionEnd::kDeleted;
      if (versions.size() == kAppendBatch) append();
    }
  }
  if (!versions.empty()) append();
}

// The history of `count` cards, built once (under another name until whole).
std::string LongHistory(int count) {
  const std::string path = bench::CachedCardsFile(count, ".history");
  if (std::filesystem::exists(path)) return path;
  const std::string part = path + ".part";
  std::filesystem::remove(part);
  WriteHistoryOf(*bench::LoadGeneratedCards(count), part);
  std::filesystem::rename(part, path);
  return path;
}

KeepReading GoOn(int64_t, int64_t) {
  return KeepReading::kGoOn;
}

void LabelWithVersions(benchmark::State& state) {
  state.SetLabel(std::to_string(state.range(0) * kVersionsPerCard) + " versions");
}

// A listing reads the whole file.
void CountWholeReads(benchmark::State& state, const std::string& path) {
  LabelWithVersions(state);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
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
BENCHMARK(BM_OneCardSave)
    ->ArgsProduct({CardCounts(), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_AppendOneVersion(benchmark::State& state) {
  const std::string path = LongHistory(static_cast<int>(state.range(0)));
  const CardVersion version{7, "Card 7", std::string(1000, 'e'), 46000, kNow, VersionEnd::kEdited};
  for (auto _ : state) {
    AppendToHistory(path, {version}, HistoryLimits(), int64_t{1} << 50, kNow, IgnoreNotice);
  }
  LabelWithVersions(state);
}
BENCHMARK(BM_AppendOneVersion)
    ->ArgsProduct({CardCounts()})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The history as it is before the window first lists it.
std::string HistoryWithoutIndex(int count) {
  const std::string path = LongHistory(count);
  std::filesystem::remove(HistoryIndexPathFor(path));
  return path;
}

// The History dialog's read without an index: one card's ten versions out of all.
void BM_ListOneCardsVersions(benchmark::State& state) {
  const std::string path = HistoryWithoutIndex(static_cast<int>(state.range(0)));
  size_t listed = 0;
  for (auto _ : state) {
    listed = ListCardVersions(path, 12345, std::nullopt, GoOn).Versions.size();
  }
  if (listed < kVersionsPerCard) state.SkipWithError("the card's versions were not all listed");
  CountWholeReads(state, path);
}
BENCHMARK(BM_ListOneCardsVersions)
    ->ArgsProduct({CardCounts()})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The Deleted Cards dialog's read without an index: every tenth card, with
// its first line.
void BM_ListDeletedCards(benchmark::State& state) {
  const std::string path = HistoryWithoutIndex(static_cast<int>(state.range(0)));
  size_t listed = 0;
  for (auto _ : state) listed = ListDeletedCards(path, GoOn).Versions.size();
  state.counters["deleted"] = static_cast<double>(listed);
  CountWholeReads(state, path);
}
BENCHMARK(BM_ListDeletedCards)
    ->ArgsProduct({CardCounts()})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The window's first opening of either dialog without an index: the whole
// pass, then the index made and written.
void BM_ListAndMakeIndex(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = HistoryWithoutIndex(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    ListCardVersions(path, 12345, std::nullopt, GoOn, IndexUpkeep::kKeep);
  }
  const std::string path = LongHistory(static_cast<int>(state.range(0)));
  CountWholeReads(state, path);
  state.counters["index_mb"] =
      static_cast<double>(std::filesystem::file_size(HistoryIndexPathFor(path))) / 1e6;
}
BENCHMARK(BM_ListAndMakeIndex)
    ->ArgsProduct({CardCounts()})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Either dialog's later openings, through the index the first one made.
void BM_ListOneCardsVersionsThroughIndex(benchmark::State& state) {
  const std::string path = LongHistory(static_cast<int>(state.range(0)));
  size_t listed = 0;
  for (auto _ : state) {
    listed = ListCardVersions(path, 12345, std::nullopt, GoOn, IndexUpkeep::kKeep).Versions.size();
  }
  if (listed < kVersionsPerCard) state.SkipWithError("the card's versions were not all listed");
  LabelWithVersions(state);
}
BENCHMARK(BM_ListOneCardsVersionsThroughIndex)
    ->ArgsProduct({CardCounts()})
    ->Unit(benchmark::kMillisecond);

void BM_ListDeletedCardsThroughIndex(benchmark::State& state) {
  const std::string path = LongHistory(static_cast<int>(state.range(0)));
  size_t listed = 0;
  for (auto _ : state) listed = ListDeletedCards(path, GoOn, IndexUpkeep::kKeep).Versions.size();
  state.counters["deleted"] = static_cast<double>(listed);
  LabelWithVersions(state);
}
BENCHMARK(BM_ListDeletedCardsThroughIndex)
    ->ArgsProduct({CardCounts()})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What selecting a version in either dialog reads: its record, body checked.
void BM_ShowSelectedVersion(benchmark::State& state) {
  const std::string path = LongHistory(static_cast<int>(state.range(0)));
  const HistoryListing listing = ListCardVersions(path, 12345);
  for (auto _ : state) {
    for (const VersionSummary& version : listing.Versions) {
      benchmark::DoNotOptimize(ReadListedVersion(path, version).Text);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(listing.Versions.size()));
  LabelWithVersions(state);
}
BENCHMARK(BM_ShowSelectedVersion)->ArgsProduct({CardCounts()})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace notavo

BENCHMARK_MAIN();
