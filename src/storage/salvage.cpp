/*
 * Loads a data file through a binary format that notes once its load columns were picked. A
 * failure after that point is kept as the reason and the records already read stay in the table;
 * an earlier failure goes on to the caller.
 */
#include "storage/salvage.h"

#include "storage/binary_stream_format.h"
#include "storage/table_format_io.h"
#include "table/errors.h"
#include "table/mem_table.h"

namespace notavo {

namespace {

// Notes whether loading got past the column descriptions to the records.
class SalvagingFormat : public TzebBinaryStreamFormat {
 public:
  void PickLoadColumns(TzebCustomMemTable& table) override {
    TzebBinaryStreamFormat::PickLoadColumns(table);
    columns_read_ = true;
  }
  bool ColumnsRead() const { return columns_read_; }

 private:
  bool columns_read_ = false;
};

}  // namespace

SalvagedCards SalvageCards(TzebCustomMemTable& cards, const std::string& path) {
  cards.Close();
  SalvagingFormat format;
  SalvagedCards salvaged;
  try {
    LoadFromFileWithFormat(cards, path, &format);
  } catch (const Exception& error) {
    // Before the columns were picked the table holds nothing worth keeping, so the load's own
    // error is rethrown unchanged.
    if (!format.ColumnsRead()) throw;
    salvaged.Failure = error.what();
  }
  salvaged.Count = cards.RecordCount();
  return salvaged;
}

}  // namespace notavo
