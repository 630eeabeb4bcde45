// The recovery file written while a card of a 100 000-card file is being
// typed into: the pending edit and one earlier change, synced to the disk as
// the window writes it every two seconds. It must stay well under the time
// between two keystrokes.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "cards/card_commands.h"
#include "cards/recovery_file.h"
#include "sample_cards.h"

namespace notavo {
namespace {

void BM_WriteRecoveryFile(benchmark::State& state) {
  auto cards = bench::MakeSampleCards();
  CardCommands commands(*cards);
  commands.LocateCardById(bench::kCards / 3);
  UnsavedChanges changes;
  changes.Posted(SnapshotOfCurrentCard(*cards));
  commands.LocateCardById(bench::kCards / 2);
  cards->Edit();
  cards->FieldByName(kCardText).SetAsString(bench::BodyFor(1) + " and a few typed words");
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("bench-" + std::to_string(::getpid()) + ".unsaved"))
                               .string();
  for (auto _ : state) {
    WriteRecoveryFile(path, RecoveryBase{}, changes, SnapshotOfCurrentCard(*cards));
  }
  std::filesystem::remove(path);
  cards->Cancel();
}
BENCHMARK(BM_WriteRecoveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace notavo

BENCHMARK_MAIN();
