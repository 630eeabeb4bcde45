// One keystroke in the search box at 100 000 cards, end to end: the filter
// text is given to the table, the table moves to the first match, the card
// list reloads its rows (in name order) and the card commands take the count
// of listed cards. Compared with the engine's filtered record count alone.
// Then, over realistic cards: a contents search typed key by key, a New,
// rename and delete with the card list, a contents-search keystroke against
// the engine's count, and a names search against a plain scan of the names.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "cards/card_commands.h"
#include "cards/card_table.h"
#include "generated_cards.h"
#include "query/search_pattern.h"
#include "sample_cards.h"
#include "ui/card_list_model.h"

namespace notavo {
namespace {

TzebMemTable& Cards() {
  static std::unique_ptr<TzebMemTable> cards = bench::MakeSampleCards();
  return *cards;
}

// The engine's side of a search: the table filtering by the search text, as
// the card commands give it.
void EngineSearch(TzebMemTable& cards, std::string_view text, SearchField field) {
  cards.SetSearch(std::make_shared<const SearchPattern>(text), FieldsSearched(field),
                  FilterChange::kReplaces);
  cards.SetFiltered(true);
}

// Alternates between two texts so that every iteration changes the search.
const char* SearchText(int64_t iteration) {
  return iteration % 2 == 0 ? "r 12" : "r 123";
}

void BM_EngineFilteredCount(benchmark::State& state) {
  TzebMemTable& cards = Cards();
  int64_t iteration = 0;
  for (auto _ : state) {
    EngineSearch(cards, SearchText(iteration++), SearchField::kNames);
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

// A new card at 100 000 cards: the post, then the card list placing it. A
// fixed number of cards, so that the cards stay about 100 000.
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
BENCHMARK(BM_NewCardWithList)->Unit(benchmark::kMillisecond)->Iterations(100);

// A word of the generated bodies whose last six letters are the rare
// "OPLOST": its prefixes go from most cards down to a few hundred in 100 000.
constexpr std::string_view kTypedWord = "HOPLOST";

TzebMemTable& GeneratedCards(int count,
                             bench::CardLanguages languages = bench::CardLanguages::kEnglish) {
  static std::map<std::pair<int, bench::CardLanguages>, std::unique_ptr<TzebMemTable>> loaded;
  std::unique_ptr<TzebMemTable>& cards = loaded[{count, languages}];
  if (!cards) cards = bench::LoadGeneratedCards(count, languages);
  return *cards;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Typing a text into the search box key by key, each key's search running
// to its end as when the keys come slower than the searches: what the window
// does for a key, without painting. The counters give each key's mean
// milliseconds (key1, key2, ...) and the cards the whole text lists.
void TypeIntoSearch(benchmark::State& state, TzebMemTable& cards, SearchField field,
                    const std::vector<std::string>& keys) {
  CardCommands commands(cards);
  CardListModel model(cards);
  model.Reload();
  std::vector<double> key_milliseconds(keys.size());
  for (auto _ : state) {
    for (size_t key = 1; key <= keys.size(); ++key) {
      const auto start = std::chrono::steady_clock::now();
      commands.Search(keys[key - 1], field);
      model.Reload();
      benchmark::DoNotOptimize(model.RowOf(cards.CurrentStoredRow()));
      key_milliseconds[key - 1] += MillisecondsSince(start);
    }
    state.PauseTiming();
    state.counters["listed"] = model.rowCount();
    commands.Search("", field);
    model.Reload();
    state.ResumeTiming();
  }
  for (size_t key = 0; key < key_milliseconds.size(); ++key) {
    state.counters["key" + std::to_string(key + 1)] =
        key_milliseconds[key] / static_cast<double>(state.iterations());
  }
}
// What the search box holds after each key of the text, a key being one character.
std::vector<std::string> KeysOf(std::string_view text) {
  std::vector<std::string> keys;
  for (size_t end = 1; end <= text.size(); ++end) {
    if (end == text.size() || (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
      keys.emplace_back(text.substr(0, end));
    }
  }
  return keys;
}

void BM_TypingContentsSearch(benchmark::State& state) {
  TypeIntoSearch(state, GeneratedCards(static_cast<int>(state.range(0))), SearchField::kContents,
                 KeysOf(kTypedWord));
}
BENCHMARK(BM_TypingContentsSearch)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A names search typed key by key: its prefixes go from a third of the
// names ("S") to about one in a thousand ("STROUS").
void BM_TypingNamesSearch(benchmark::State& state) {
  TypeIntoSearch(state, GeneratedCards(static_cast<int>(state.range(0))), SearchField::kNames,
                 KeysOf("STROUS"));
}
BENCHMARK(BM_TypingNamesSearch)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same over cards of which a fifth are Polish, Greek, Russian or
// Chinese, typing a Russian word in capitals: the cards hold it in every
// letter case, so each key folds the case of non-ASCII text.
void BM_TypingContentsSearchManyScripts(benchmark::State& state) {
  TypeIntoSearch(
      state,
      GeneratedCards(static_cast<int>(state.range(0)), bench::CardLanguages::kManyScripts),
      SearchField::kContents, KeysOf("\u0413\u041e\u0420\u041e\u0414"));  // ГОРОД
}
BENCHMARK(BM_TypingContentsSearchManyScripts)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The realistic card counts: 100 000, and 1 000 000 with
// NOTAVO_BENCH_MILLION=1 (the first such run generates and imports them,
// which takes minutes).
std::vector<int64_t> RealisticCardCounts() {
  const char* million = std::getenv("NOTAVO_BENCH_MILLION");
  if (million != nullptr && std::string_view(million) == "1") return {100'000, 1'000'000};
  return {100'000};
}

template <typename Step>
double TimedMilliseconds(Step step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return MillisecondsSince(start);
}

// Whether the engine's side counts the cards it lets through.
enum class EngineCount { kNone, kRecordCount };

// The engine filtering by a search from every card shown, maybe counting.
double EngineFilterMilliseconds(TzebMemTable& cards, std::string_view text, SearchField field,
                                EngineCount count) {
  const double milliseconds = TimedMilliseconds([&] {
    EngineSearch(cards, text, field);
    if (count == EngineCount::kRecordCount) benchmark::DoNotOptimize(cards.RecordCount());
  });
  cards.SetFiltered(false);
  return milliseconds;
}

// Each side's mean milliseconds per iteration, and the measured side's time
// over the reference's.
void CountComparison(benchmark::State& state, const std::string& measured, double measured_ms,
                     const std::string& reference, double reference_ms) {
  const auto iterations = static_cast<double>(state.iterations());
  state.counters[measured + "_ms"] = measured_ms / iterations;
  state.counters[reference + "_ms"] = reference_ms / iterations;
  state.counters["ratio"] = measured_ms / reference_ms;
}

// What the window does for a New, a rename and a delete, with the card list
// following each (new_ms, rename_ms, delete_ms per card); the delete takes
// the new card away again, so the cards stay as they were.
void BM_NewRenameDeleteWithList(benchmark::State& state) {
  TzebMemTable& cards = GeneratedCards(static_cast<int>(state.range(0)));
  CardCommands commands(cards);
  CardListModel model(cards);
  model.Reload();
  double new_ms = 0;
  double rename_ms = 0;
  double delete_ms = 0;
  int64_t iteration = 0;
  for (auto _ : state) {
    const std::string number = std::to_string(iteration++);
    new_ms += TimedMilliseconds([&] {
      commands.AddCard("Meeting: new card " + number, 46000.5);
      model.Reload();
    });
    rename_ms += TimedMilliseconds([&] {
      commands.RenameCurrent("Garden: renamed card " + number);
      model.Resort();
      cards.Post();
      model.Reload();
    });
    delete_ms += TimedMilliseconds([&] {
      commands.DeleteCurrent();
      model.Reload();
    });
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["new_ms"] = new_ms / iterations;
  state.counters["rename_ms"] = rename_ms / iterations;
  state.counters["delete_ms"] = delete_ms / iterations;
  state.counters["listed"] = model.rowCount();
}
BENCHMARK(BM_NewRenameDeleteWithList)
    ->ArgsProduct({RealisticCardCounts()})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A card's body edited and the card deleted under a contents search, with
// the card list following (edit_ms, delete_ms per card); a card that the
// search finds is added before, untimed.
void BM_EditAndDeleteUnderSearch(benchmark::State& state) {
  TzebMemTable& cards = GeneratedCards(static_cast<int>(state.range(0)));
  CardCommands commands(cards);
  CardListModel model(cards);
  commands.Search(kTypedWord, SearchField::kContents);
  model.Reload();
  double edit_ms = 0;
  double delete_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    commands.AddCard("Project: found card", 46000.5, "A found " + std::string(kTypedWord));
    model.Reload();
    state.ResumeTiming();
    edit_ms += TimedMilliseconds([&] {
      cards.Edit();
      cards.FieldByName(kCardText).SetAsString("Still " + std::string(kTypedWord));
      cards.Post();
      model.Reload();
    });
    delete_ms += TimedMilliseconds([&] {
      commands.DeleteCurrent();
      model.Reload();
    });
  }
  state.counters["edit_ms"] = edit_ms / static_cast<double>(state.iterations());
  state.counters["delete_ms"] = delete_ms / static_cast<double>(state.iterations());
  state.counters["listed"] = model.rowCount();
  commands.Search("", SearchField::kContents);
}
BENCHMARK(BM_EditAndDeleteUnderSearch)
    ->ArgsProduct({RealisticCardCounts()})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Texts with many and with few matches: what the list spends grows with the
// cards it lists, what the search spends with the text it reads.
constexpr std::string_view kContentsTexts[] = {"H", "HOPLOST"};
constexpr std::string_view kNamesTexts[] = {"G", "STROUS"};

// One contents-search keystroke in the window (the search, the card list
// and its count) against the engine's filtered count for the same text,
// both from every card shown and with nothing remembered of other searches
// (window_ms, engine_ms, ratio).
void BM_ContentsKeystrokeAgainstEngine(benchmark::State& state) {
  TzebMemTable& cards = GeneratedCards(static_cast<int>(state.range(0)));
  const std::string_view text = kContentsTexts[state.range(1)];
  CardCommands commands(cards);
  CardListModel model(cards);
  model.Reload();
  double window_ms = 0;
  double engine_ms = 0;
  for (auto _ : state) {
    engine_ms +=
        EngineFilterMilliseconds(cards, text, SearchField::kContents, EngineCount::kRecordCount);
    model.Reload();
    window_ms += TimedMilliseconds([&] {
      commands.Search(text, SearchField::kContents);
      model.Reload();
      benchmark::DoNotOptimize(model.rowCount());
    });
    state.counters["listed"] = model.rowCount();
    commands.Search("", SearchField::kContents);
    model.Reload();
  }
  CountComparison(state, "window", window_ms, "engine", engine_ms);
}
BENCHMARK(BM_ContentsKeystrokeAgainstEngine)
    ->ArgsProduct({RealisticCardCounts(), {0, 1}})
    ->ArgNames({"cards", "text"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The names as a plain program would hold them, and its search: each name
// folded to ASCII capitals, then searched for the folded text.
std::vector<std::string> NamesOf(TzebMemTable& cards) {
  const TField& name = cards.FieldByName(kCardName);
  std::vector<std::string> names;
  names.reserve(cards.RowsInOrder().size());
  for (TzebRow* row : cards.RowsInOrder()) names.emplace_back(cards.FieldText(row, name));
  return names;
}

char FoldedAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

template <typename Names>
int64_t ScanFolded(const Names& names, std::string_view text) {
  std::string folded_text(text);
  std::ranges::transform(folded_text, folded_text.begin(), FoldedAscii);
  std::string folded;
  int64_t matches = 0;
  for (const std::string_view name : names) {
    folded.resize(name.size());
    std::ranges::transform(name, folded.begin(), FoldedAscii);
    if (folded.find(folded_text) != std::string::npos) ++matches;
  }
  return matches;
}

// The names search as the engine filters, against the plain scan (filter_ms,
// scan_ms, ratio); each filter starts from every card shown. The same scan
// reading each name where the table keeps it, among the bodies (rows_scan_ms),
// shows what the place of the names alone costs.
void BM_NamesSearchAgainstScan(benchmark::State& state) {
  TzebMemTable& cards = GeneratedCards(static_cast<int>(state.range(0)));
  const std::string_view text = kNamesTexts[state.range(1)];
  const std::vector<std::string> names = NamesOf(cards);
  const TField& name_field = cards.FieldByName(kCardName);
  const auto names_in_rows = cards.RowsInOrder() | std::views::transform([&](TzebRow* row) {
                               return cards.FieldText(row, name_field);
                             });
  double filter_ms = 0;
  double scan_ms = 0;
  double rows_scan_ms = 0;
  for (auto _ : state) {
    filter_ms += EngineFilterMilliseconds(cards, text, SearchField::kNames, EngineCount::kNone);
    scan_ms += TimedMilliseconds([&] { benchmark::DoNotOptimize(ScanFolded(names, text)); });
    rows_scan_ms +=
        TimedMilliseconds([&] { benchmark::DoNotOptimize(ScanFolded(names_in_rows, text)); });
  }
  state.counters["rows_scan_ms"] = rows_scan_ms / static_cast<double>(state.iterations());
  CountComparison(state, "filter", filter_ms, "scan", scan_ms);
  state.counters["matches"] = static_cast<double>(ScanFolded(names, text));
}
BENCHMARK(BM_NamesSearchAgainstScan)
    ->ArgsProduct({RealisticCardCounts(), {0, 1}})
    ->ArgNames({"cards", "text"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace notavo

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
