/*
 * Writes a table save taken earlier: the stored layout head goes out first, then the record list
 * from the row snapshot, and whether SaveLimit left records out is recorded.
 */
#include "storage/detached_table_save.h"

#include <utility>

#include "table/row_snapshot.h"
#include "text/byte_stream.h"

namespace notavo {

DetachedTableSave::DetachedTableSave(TzebCustomMemTable& table, std::string layout_head,
                                     std::vector<TField*> columns,
                                     std::unique_ptr<RowSnapshot> rows, RecordListOptions options,
                                     RecordAcceptance accepts)
    : table_(table),
      layout_head_(std::move(layout_head)),
      columns_(std::move(columns)),
      rows_(std::move(rows)),
      options_(options),
      accepts_(std::move(accepts)) {}

DetachedTableSave::~DetachedTableSave() = default;

void DetachedTableSave::WriteTo(ByteStream& target, const SaveProgress& progress) {
  target.WriteBuffer(layout_head_.data(), layout_head_.size());
  saved_completely_ =
      WriteRecordList(target, table_, columns_, *rows_, options_, accepts_, progress);
  // Reported even when records were left out; a save without a progress callback skips this.
  if (progress) progress(100);
}

}  // namespace notavo
