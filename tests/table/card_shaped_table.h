#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "table/date_time.h"
#include "table/index.h"
#include "table/mem_table.h"

namespace notavo::testing {

// The fields of the card table, by name.
inline constexpr const char* kCardId = "ID";
inline constexpr const char* kCardName = "NAME";
inline constexpr const char* kCardText = "TEXT";
inline constexpr const char* kCardDateCreated = "DATE_CREATED";

// The memory table without the query layer: rows in the order they were
// stored, no sorted index, no filter expression (an OnFilterRecord handler
// and the visible statuses still hide rows). The tests of the table layer use
// it in place of the query layer's TzebMemTable, which they may not link.
class RowOrderTable final : public TzebCustomMemTable {
 public:
  using TzebCustomMemTable::TzebCustomMemTable;
  // Closes while the seams below still stand.
  ~RowOrderTable() override {
    if (Active()) Close();
  }

  void RebuildIndexes() override {
    std::vector<TzebRow*>& rows = Indexes().RowOrderIndex().References;
    rows.clear();
    for (TzebRow* row : Common().Rows()) {
      if (row != nullptr && (row->RowStatus != rsDeleted || Common().EnableVersioning))
        rows.push_back(row);
    }
    ++rows_version_;
  }

 protected:
  bool HasFilterExpression() const override { return false; }
  bool FilterExpressionAccepts(TzebRow*) override { return true; }
  void PrepareFilterExpression() override {}
  bool FilterExpressionVerdictsInOrder(std::vector<bool>&) override { return false; }

  // Row order as the query layer keeps it: an insert goes before the
  // 1-based position (or last), an edit stays, a delete leaves.
  void MaintainIndexes(IndexChange change, int position, TzebRow* new_row,
                       TzebRow* old_row) override {
    TzebIndex& index = Indexes().RowOrderIndex();
    std::vector<TzebRow*>& rows = index.References;
    const int count = static_cast<int>(rows.size());
    if (change == IndexChange::kInsert) {
      const int at = position < 0 ? count : std::clamp(position - 1, 0, count);
      rows.insert(rows.begin() + at, new_row);
      new_row->RowPos = at;
      pending_reposition_pos_ = at;
    } else if (change == IndexChange::kDelete) {
      const int at = SearchIndexForRecordId(index, old_row->UniqueId);
      if (at < 0) return;
      rows.erase(rows.begin() + at);
      pending_reposition_pos_ = at;
    }
  }
  void CheckUniqueKeys(TzebRow*, TzebRow*) override {}
  void SyncIndexesWithDefs() override {}
  int PositionInIndex(const TzebIndex& index, TzebRow* row) override {
    const auto found = std::find(index.References.begin(), index.References.end(), row);
    return found == index.References.end() ? -1
                                           : static_cast<int>(found - index.References.begin());
  }
  int CompareByIndexKeys(const TzebIndex&, TzebRow*, TzebRow*) override { return 0; }
};

// A table of the card table's shape, open and empty: ID (auto-increment),
// NAME (string of 50), TEXT (memo) and DATE_CREATED (date-time), with the
// settings the card file runs with. The cards layer's own table must stay
// this shape (its tests compare the two).
template <class Table>
std::unique_ptr<Table> OpenCardShapedTable() {
  auto table = std::make_unique<Table>("zebCards");
  TFieldDefs& definitions = table->FieldDefs();
  definitions.emplace_back(kCardId, FieldType::ftAutoInc, 0, true);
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

// An open card-shaped table with helpers that go through the framework as the
// window does: append, set the fields, post.
template <class Table>
class CardTableFixture : public ::testing::Test {
 protected:
  void SetUp() override { cards = OpenCardShapedTable<Table>(); }

  TField& Field(std::string_view name) { return cards->FieldByName(name); }

  int AddCard(std::string_view name, std::string_view body = {}) {
    cards->SetAutoIncMinValue(1);
    cards->Append();
    Field(kCardName).SetAsString(name);
    Field(kCardDateCreated).SetAsDateTime(EncodeDateTime({2026, 12, 12, 10, 30, 0, 0}));
    if (!body.empty()) Field(kCardText).SetAsString(body);
    cards->Post();
    return Field(kCardId).AsInteger();
  }

  std::string CurrentName() { return Field(kCardName).AsString(); }

  std::unique_ptr<Table> cards;
};

}  // namespace notavo::testing
