// Arbitrary bytes as a history file: reading either refuses the header or
// walks the file to its end without a crash, every byte after the header
// either in one intact record or in one stretch of damage, in order; a body
// reads back whole or fails with the engine's read error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "storage/history_reader.h"
#include "text/memory_stream.h"
#include "text/stream_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  notavo::MemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  std::optional<notavo::HistoryReader> reader;
  try {
    reader.emplace(stream);
  } catch (const notavo::EReadError&) {
    return 0;
  }
  int64_t covered = notavo::kHistoryHeaderSize;
  size_t damage_seen = 0;
  while (const std::optional<notavo::VersionSummary> record = reader->Next()) {
    const auto& damage = reader->Damage();
    for (; damage_seen < damage.size(); ++damage_seen) {
      if (damage[damage_seen].Offset != covered || damage[damage_seen].AtEnd) __builtin_trap();
      covered += damage[damage_seen].Length;
    }
    if (record->Offset != covered || record->Length > static_cast<uint64_t>(size)) {
      __builtin_trap();
    }
    covered += static_cast<int64_t>(record->Length);
    try {
      const std::optional<std::string> text = reader->ReadText(*record);
      if (text && text->size() != record->TextSize) __builtin_trap();
    } catch (const notavo::EReadError&) {
    }
  }
  for (const auto& damage = reader->Damage(); damage_seen < damage.size(); ++damage_seen) {
    if (damage[damage_seen].Offset != covered) __builtin_trap();
    covered += damage[damage_seen].Length;
  }
  if (covered != static_cast<int64_t>(size)) __builtin_trap();
  return 0;
}
