#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../table/card_shaped_table.h"
#include "cards/card_table.h"
#include "query/mem_table.h"
#include "storage/binary_stream_format.h"
#include "storage/table_format_io.h"
#include "text/memory_stream.h"

namespace notavo {
namespace {

// The bytes of the table with one card, as the data file holds them.
std::string SavedWithOneCard(TzebMemTable& table) {
  table.Append();
  table.FieldByName(kCardName).SetAsString("Groceries");
  table.FieldByName(kCardText).SetAsString("Milk");
  table.FieldByName(kCardDateCreated).SetAsDateTime(46000.5);
  table.Post();
  MemoryStream stream;
  TzebBinaryStreamFormat format;
  SaveToStreamWithFormat(table, stream, &format);
  return std::string(stream.Bytes());
}

// The lower layers' tests stand in a table of their own for the card table;
// it has to stay the card table's shape for them to test what the program runs.
TEST(CardTableShape, TheLowerLayersTestDoubleHasTheCardTablesFieldsAndSettings) {
  const std::unique_ptr<TzebMemTable> cards = CreateCardTable();
  const std::unique_ptr<TzebMemTable> shaped = testing::OpenCardShapedTable<TzebMemTable>();
  EXPECT_EQ(SavedWithOneCard(*shaped), SavedWithOneCard(*cards));
  EXPECT_EQ(shaped->AttachMaxCount(), cards->AttachMaxCount());
  EXPECT_EQ(shaped->LocaleID(), cards->LocaleID());
  EXPECT_EQ(shaped->ProgressFlags, cards->ProgressFlags);
  EXPECT_EQ(shaped->DesignActivation, cards->DesignActivation);
  EXPECT_EQ(shaped->AttachedAutoRefresh, cards->AttachedAutoRefresh);
}

}  // namespace
}  // namespace notavo
