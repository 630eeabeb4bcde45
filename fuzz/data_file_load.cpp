// Feeds arbitrary bytes to the loader of data files, through a memory stream
// into a closed card table, as the data file layer loads. Only the system's
// own exceptions may come out. Whatever a load leaves in the table must hold
// its names and bodies as valid UTF-8 and save, and what it saves must load
// again with the same number of cards.

#include <cstdint>
#include <string>
#include <string_view>

#include "cards/card_table.h"
#include "storage/binary_stream_format.h"
#include "storage/table_format_io.h"
#include "table/errors.h"
#include "text/memory_stream.h"
#include "text/utf8.h"

namespace {

using namespace notavo;

std::string Save(TzebMemTable& table) {
  TzebBinaryStreamFormat format;
  MemoryStream stream;
  SaveToStreamWithFormat(table, stream, &format);
  return std::string(stream.Bytes());
}

// Whatever bytes a text came as, the table holds it as valid UTF-8.
void CheckTextsAreValidUtf8(TzebMemTable& loaded) {
  for (loaded.First(); !loaded.Eof(); loaded.Next()) {
    for (const auto& field : loaded.Fields()) {
      const FieldType type = field->DataType();
      if (type != FieldType::ftString && type != FieldType::ftMemo) continue;
      if (!IsValidUtf8(field->AsString())) __builtin_trap();
    }
  }
}

void CheckSavesAndLoadsAgain(TzebMemTable& loaded) {
  const std::string saved = Save(loaded);
  auto again = CreateCardTable();
  again->Close();
  TzebBinaryStreamFormat format;
  MemoryStream stream(saved);
  LoadFromStreamWithFormat(*again, stream, &format);
  if (again->RecordCount() != loaded.RecordCount()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto cards = CreateCardTable();
  cards->Close();
  TzebBinaryStreamFormat format;
  MemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    LoadFromStreamWithFormat(*cards, stream, &format);
  } catch (const notavo::Exception&) {
  }
  if (cards->Active()) {
    CheckTextsAreValidUtf8(*cards);
    CheckSavesAndLoadsAgain(*cards);
  }
  return 0;
}
