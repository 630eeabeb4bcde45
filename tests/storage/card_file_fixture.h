#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../table/card_shaped_table.h"
#include "query/mem_table.h"
#include "storage/binary_stream_format.h"
#include "storage/table_format_io.h"
#include "table/date_time.h"
#include "table/errors.h"
#include "test_support.h"
#include "text/memory_stream.h"

namespace notavo::testing {

// 20 November 2009 14:30:00, the creation time of the card in kOneCardFile.
inline const TDateTime kGroceriesCreated = EncodeDateTime({2009, 11, 20, 14, 30, 0, 0});

// The empty card table's file: the one-card file up to its record list, which is empty.
inline std::string EmptyCardFile() {
  return Hex(kOneCardFile).substr(0, 180) + Hex("01 00");
}

// An open card table, cards added as the window adds them, and the table
// saved to and loaded from bytes through a format with the default options.
class CardFileTest : public ::testing::Test {
 protected:
  void SetUp() override { cards = OpenCardShapedTable<TzebMemTable>(); }

  TField& Field(std::string_view name) { return cards->FieldByName(name); }

  int AddCard(std::string_view name, std::optional<std::string_view> body = std::nullopt,
              TDateTime created = kGroceriesCreated) {
    cards->SetAutoIncMinValue(1);
    cards->Append();
    Field(kCardName).SetAsString(name);
    Field(kCardDateCreated).SetAsDateTime(created);
    if (body) Field(kCardText).SetAsString(*body);
    cards->Post();
    return Field(kCardId).AsInteger();
  }

  std::string Save() {
    MemoryStream stream;
    SaveToStreamWithFormat(*cards, stream, &format);
    return std::string(stream.Bytes());
  }

  // Closes the table, as the data file layer does, and loads the bytes.
  void Load(std::string_view bytes) {
    cards->Close();
    MemoryStream stream(bytes);
    LoadFromStreamWithFormat(*cards, stream, &format);
  }

  // The message of the failure loading the bytes raises, or "" when it loads.
  std::string LoadFailure(std::string_view bytes) {
    try {
      Load(bytes);
    } catch (const Exception& error) {
      return error.what();
    }
    return {};
  }

  // NAME of every visible card in row order; the cursor ends after the last.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (cards->First(); !cards->Eof(); cards->Next()) names.push_back(Field(kCardName).AsString());
    return names;
  }

  std::unique_ptr<TzebMemTable> cards;
  TzebBinaryStreamFormat format;
};

}  // namespace notavo::testing
