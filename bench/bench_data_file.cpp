// Saving and loading 100 000 cards with ~1 KB bodies (~110 MB) through the
// data file format, next to plain file I/O on the same bytes: writing them
// to a new file and syncing it, and reading the file into memory. Prints the
// ratios against their targets after the runs, with the memory the loaded
// table takes against the bytes of its names and bodies.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "cards/card_table.h"
#include "sample_cards.h"
#include "scratch_folder.h"
#include "storage/binary_stream_format.h"
#include "storage/file_stream.h"
#include "storage/table_format_io.h"

namespace notavo {
namespace {

using bench::kCards;
// Each benchmark runs exactly this many iterations, and Run keeps the fastest of them.
constexpr int kRuns = 5;

using bench::ScratchFolder;

// What the runs share: the cards, the files, and the best time of each run.
struct Run {
  ScratchFolder folder;
  std::unique_ptr<TzebMemTable> cards = bench::MakeSampleCards();
  size_t payload_bytes = 0;
  size_t file_bytes = 0;
  size_t loaded_memory_bytes = 0;
  // The times start at the largest double, so the first std::min takes the first measured value.
  double save_seconds = std::numeric_limits<double>::max();
  double plain_write_seconds = std::numeric_limits<double>::max();
  double load_seconds = std::numeric_limits<double>::max();
  double plain_read_seconds = std::numeric_limits<double>::max();

  // Counts the bytes of every name and body that bench::CardName and bench::BodyFor give, the base
  // for the memory ratio in PrintTargets.
  Run() {
    for (int index = 0; index < kCards; ++index) {
      payload_bytes += bench::CardName(index).size() + bench::BodyFor(index).size();
    }
  }
};

// A function-local static is built on the first call. The four benchmarks and PrintTargets
// therefore share one sample table, one scratch folder and one set of best times.
Run& Shared() {
  static Run run;
  return run;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ReadWholeFile(const std::string& path) {
  FileStream file(path, FileStream::Mode::kOpenRead);
  // The string is sized to the file first, then filled by one ReadBuffer call.
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// This benchmark writes cards.data and sets file_bytes. The plain write, load and plain read read
// both of these, so they depend on it running first, in registration order.
void BM_SaveDataFileWithSync(benchmark::State& state) {
  Run& run = Shared();
  TzebBinaryStreamFormat format;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SaveToFileWithFormat(*run.cards, run.folder.Path("cards.data"), &format);
    run.save_seconds = std::min(run.save_seconds, SecondsSince(start));
  }
  // The file size is taken once, after the last save, for the bytes-processed figures of this and
  // later benchmarks.
  run.file_bytes = static_cast<size_t>(std::filesystem::file_size(run.folder.Path("cards.data")));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * run.file_bytes));
}
BENCHMARK(BM_SaveDataFileWithSync)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// Writes the same bytes as the data file, with no format work, as the reference for the save
// ratio.
void BM_PlainWriteAndSync(benchmark::State& state) {
  Run& run = Shared();
  const std::string bytes = ReadWholeFile(run.folder.Path("cards.data"));
  const std::string path = run.folder.Path("plain.data");
  for (auto _ : state) {
    // Removing the file first means kCreate makes a new file each run, as the save does.
    std::filesystem::remove(path);
    const auto start = std::chrono::steady_clock::now();
    FileStream file(path, FileStream::Mode::kCreate);
    file.WriteBuffer(bytes.data(), bytes.size());
    file.Sync();
    file.Close();
    run.plain_write_seconds = std::min(run.plain_write_seconds, SecondsSince(start));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlainWriteAndSync)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void BM_LoadDataFile(benchmark::State& state) {
  Run& run = Shared();
  TzebBinaryStreamFormat format;
  auto loaded = CreateCardTable();
  for (auto _ : state) {
    state.PauseTiming();
    // Closing empties the table before each load. The load then starts from an empty table, and
    // the resident-memory difference counts only what it adds.
    loaded->Close();
    malloc_trim(0);
    const size_t before = bench::ResidentBytes();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    LoadFromFileWithFormat(*loaded, run.folder.Path("cards.data"), &format);
    run.load_seconds = std::min(run.load_seconds, SecondsSince(start));
    // Kept from the last iteration, as in the append benchmark.
    run.loaded_memory_bytes = bench::ResidentBytes() - before;
  }
  // Checked after all runs: a table holding any other count than kCards marks the benchmark as
  // failed.
  if (loaded->RecordCount() != kCards) state.SkipWithError("the load lost cards");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * run.file_bytes));
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void BM_PlainRead(benchmark::State& state) {
  Run& run = Shared();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::string bytes = ReadWholeFile(run.folder.Path("cards.data"));
    benchmark::DoNotOptimize(bytes.data());
    run.plain_read_seconds = std::min(run.plain_read_seconds, SecondsSince(start));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * run.file_bytes));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void PrintTargets() {
  const Run& run = Shared();
  // For example, a 300 ms save against a 250 ms plain write gives 1.20x, which meets the 1.5x
  // target.
  const double save = run.save_seconds / run.plain_write_seconds;
  const double load = run.load_seconds / run.plain_read_seconds;
  const double heap = static_cast<double>(run.loaded_memory_bytes) / run.payload_bytes;
  std::printf("\n%d cards, file %.1f MB, names and bodies %.1f MB (best of %d runs)\n", kCards,
              run.file_bytes / 1e6, run.payload_bytes / 1e6, kRuns);
  std::printf("save with sync %.0f ms / plain write and sync %.0f ms = %.2fx (target 1.5x) %s\n",
              run.save_seconds * 1e3, run.plain_write_seconds * 1e3, save,
              save <= 1.5 ? "met" : "MISSED");
  std::printf("load %.0f ms / plain read %.0f ms = %.2fx (target 4x) %s\n", run.load_seconds * 1e3,
              run.plain_read_seconds * 1e3, load, load <= 4.0 ? "met" : "MISSED");
  std::printf("loaded table memory %.1f MB / names and bodies = %.3fx (target 1.25x) %s\n",
              run.loaded_memory_bytes / 1e6, heap, heap <= 1.25 ? "met" : "MISSED");
}

}  // namespace
}  // namespace notavo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Run after all benchmarks, since the best times and sizes it prints are filled in by them
  // through Shared.
  notavo::PrintTargets();
  benchmark::Shutdown();
  return 0;
}
