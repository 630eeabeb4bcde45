// How long the window's thread stops during a save written on another thread
// (the longest pause of its event loop), at 100 000 and 1 000 000 realistic
// cards: taking the save (a pending edit posted, the cards' rows fixed), each
// edit posted while the save is written (it may wait for the rows being read;
// moving to the card is the list's cost, not the save's, and is not timed),
// and ending the save (the rows kept for it let go). The aim is under 100 ms.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "cards/card_table.h"
#include "generated_cards.h"
#include "scratch_folder.h"
#include "storage/data_file_dialogs.h"
#include "storage/data_file_persistence.h"

namespace notavo {
namespace {

struct Silent : DataFileDialogs {
  BackupAnswer AskUseBackup(const BackupQuestion&) override { return BackupAnswer::kNo; }
  void ShowMessage(const std::string&) override {}
  void RequestTermination() override {}
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void GoToARandomCard(TzebMemTable& cards, std::mt19937& random, int count) {
  cards.First();
  cards.MoveBy(static_cast<int>(random() % static_cast<unsigned>(count)));
}

// What the window's thread does as the user types: a card's body changed and
// posted, which may wait for the rows the save is reading.
void EditTheCard(TzebMemTable& cards, std::mt19937& random) {
  cards.Edit();
  cards.FieldByName(kCardText).SetAsString("typed during the save " + std::to_string(random()));
  cards.Post();
}

void BM_WindowPauseDuringBackgroundSave(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto cards = bench::LoadGeneratedCards(count);
  bench::ScratchFolder folder;
  Silent dialogs;
  DataFilePersistence persistence(*cards, dialogs, folder.Path("cards.data"));
  std::mt19937 random(7);
  double longest_take = 0, longest_edit = 0, longest_end = 0, save = 0;
  int edits = 0;
  for (auto _ : state) {
    GoToARandomCard(*cards, random, count);
    EditTheCard(*cards, random);
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<DataFileSave> taken = persistence.PrepareSave(BackupStep::kBackUpDataFile, {});
    longest_take = std::max(longest_take, MillisecondsSince(start));
    const auto save_start = std::chrono::steady_clock::now();
    std::atomic<bool> written = false;
    std::thread writer([&] {
      taken->Write({});
      written = true;
    });
    while (!written) {
      GoToARandomCard(*cards, random, count);
      start = std::chrono::steady_clock::now();
      EditTheCard(*cards, random);
      longest_edit = std::max(longest_edit, MillisecondsSince(start));
      ++edits;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a fast typist's pace
    }
    writer.join();
    save = std::max(save, MillisecondsSince(save_start));
    start = std::chrono::steady_clock::now();
    persistence.SaveWritten(*taken);
    taken.reset();
    longest_end = std::max(longest_end, MillisecondsSince(start));
  }
  state.counters["take_ms"] = longest_take;
  state.counters["edit_ms"] = longest_edit;
  state.counters["end_ms"] = longest_end;
  state.counters["longest_pause_ms"] = std::max({longest_take, longest_edit, longest_end});
  state.counters["save_ms"] = save;
  state.counters["edits"] = edits;
}
BENCHMARK(BM_WindowPauseDuringBackgroundSave)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace notavo

BENCHMARK_MAIN();
