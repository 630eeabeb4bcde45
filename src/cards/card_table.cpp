/*
 * Defines the four fields first, then sets the table's options, and only then opens the table and
 * hands it to the caller as its sole owner.
 */
#include "cards/card_table.h"

namespace notavo {

std::unique_ptr<TzebMemTable> CreateCardTable() {
  auto table = std::make_unique<TzebMemTable>("zebCards");
  TFieldDefs& definitions = table->FieldDefs();
  definitions.emplace_back(kCardId, FieldType::ftAutoInc, 0, true);
  // Size 50 leaves room for the one extra character the header describes beyond kCardNameMaxTyped.
  definitions.emplace_back(kCardName, FieldType::ftString, 50, true);
  definitions.emplace_back(kCardText, FieldType::ftMemo);
  definitions.emplace_back(kCardDateCreated, FieldType::ftDateTime, 0, true);
  table->DesignActivation = true;
  table->AttachedAutoRefresh = true;
  table->SetAttachMaxCount(1);
  table->SetLocaleID(1024);
  table->ProgressFlags = ProgressFlag(mtpcLoad) | ProgressFlag(mtpcSave) | ProgressFlag(mtpcCopy);
  table->Open();
  return table;
}

}  // namespace notavo
