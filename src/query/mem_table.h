#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "query/filter_options.h"
#include "query/filter_verdicts.h"
#include "query/known_value_characters.h"
#include "table/mem_table.h"

namespace notavo {

class FilterTree;
class SearchPattern;

// How a new filter text stands to the one in force: anything, or one that
// lets through no row the current one holds back (a search whose text only
// grew), whose failures then need no test.
enum class FilterChange : uint8_t { kReplaces, kNarrows };

// The memory table as a component publishes it: the storage, cursor and
// editing of TzebCustomMemTable, with what needs the filter language and key
// comparison: the filter expression, the sorted indexes and their selection,
// and key searches (Locate, Lookup).
class TzebMemTable : public TzebCustomMemTable {
 public:
  explicit TzebMemTable(std::string name = {});
  // Closes the table while the whole object still stands: closing asks the
  // seams this class fills.
  ~TzebMemTable() override;

  // --- the filter expression
  // The filter text, kept as assigned even when it does not parse. Assigning
  // it on an open table parses it (failing with the parse error) and, while
  // filtering is on, moves to the first visible row.
  //
  // A filter that only matches text (MatchesTextOnly) tests each row once,
  // and again only after a post or a delete changed that row (every row
  // after other changes of the rows), and tests them all as soon as filtering
  // starts, spread over the processor's cores; a row whose test fails with an
  // error is left to the cursor, which raises it when it gets there.
  const std::string& Filter() const { return filter_text_; }
  void SetFilter(std::string text, FilterChange change = FilterChange::kReplaces);
  // Options of the next parse of the filter text.
  notavo::FilterOptions FilterOptions;

  // --- the search
  // Filters by a search in place of the filter text, which becomes empty: a
  // row passes when one of the fields (string or memo fields, by name) holds
  // the pattern. It keeps its answers as a text-only filter does; kNarrows
  // keeps the failures of the search before it. Assigning a filter text ends
  // the search.
  void SetSearch(std::shared_ptr<const SearchPattern> pattern,
                 const std::vector<std::string>& field_names, FilterChange change);
  const SearchPattern* Search() const { return search_.get(); }

  // --- indexes
  // Selects the index whose key field text ("NAME;ID") equals the names
  // without regard to letter case; empty selects row order; a text that no
  // index has changes nothing. While the table is closed the names are kept
  // and applied when it opens.
  const std::string& IndexFieldNames() const { return index_field_names_; }
  void SetIndexFieldNames(std::string names);
  // The same by the index's name.
  const std::string& IndexName() const { return index_name_; }
  void SetIndexName(std::string name);
  // Makes the index (null: the row-order index) current, after leaving a
  // pending edit. The current record stays current when the new index shows
  // it; otherwise the first record becomes current.
  void SelectCurrentIndex(TzebIndex* index);
  // Loads the index from the stored rows and sorts it. A unique index over
  // equal keys raises EMemTableDupKey after the sort.
  void RebuildIndex(TzebIndex& index);
  void RebuildIndexes() override;
  void KnowStoredTextCharacters(const TextCharactersBySlot& characters) override;

  // --- searching
  // Moves to the first visible row whose key fields ("NAME", "NAME;ID")
  // equal the values, one value per key field; false, without moving, when
  // there is none. A pending edit is posted (or cancelled when unchanged)
  // first. The key field text may carry option letters ("NAME:C").
  bool Locate(std::string_view key_fields, const std::vector<Variant>& values,
              TLocateOptions options);
  // The values of the result fields ("TEXT", "NAME;TEXT") of the row Locate
  // would find without options, one per result field; empty when there is
  // none. The cursor does not move.
  std::vector<Variant> Lookup(std::string_view key_fields, const std::vector<Variant>& values,
                              std::string_view result_fields);

 protected:
  void InternalOpen() override;
  void DoAfterOpen() override;

  bool HasFilterExpression() const override {
    return filter_tree_ != nullptr || search_ != nullptr;
  }
  bool FilterExpressionAccepts(TzebRow* row) override;
  void PrepareFilterExpression() override;
  bool FilterExpressionVerdictsInOrder(std::vector<bool>& accepted) override;
  void MaintainIndexes(IndexChange change, int position, TzebRow* new_row,
                       TzebRow* old_row) override;
  void CheckUniqueKeys(TzebRow* row, TzebRow* stored) override;
  void SyncIndexesWithDefs() override;
  int PositionInIndex(const TzebIndex& index, TzebRow* row) override;
  int CompareByIndexKeys(const TzebIndex& index, TzebRow* a, TzebRow* b) override;

 private:
  void ParseFilter(FilterChange change = FilterChange::kReplaces);
  bool EvaluateFilter(TzebRow* row);
  // Brings verdicts_ in line with the rows as they are now.
  void FollowRowsInVerdicts();
  // The row's slot in verdicts_, or -1 when its verdict is not kept.
  int32_t VerdictSlot(TzebRow* row);
  void TestUntestedRows();
  bool SearchAccepts(TzebRow* row);

  std::unique_ptr<TzebIndex> MakeIndex(std::string name, std::string key_field_text,
                                       TzebMemTableCompareOptions options);
  void CreateIndexesFromDefs();
  void ApplyIndexSelection();
  TzebIndex& AddAutomaticIndex(const TzebFieldList& key_fields);
  void LoadIndex(TzebIndex& index);
  int32_t CurrentRecordId();
  void RepositionOnRecord(int32_t unique_id);

  // Position in the current index of the first visible row with the key
  // values, or -1.
  int SearchKeyValues(std::string_view key_fields, const std::vector<Variant>& values,
                      TLocateOptions options);
  friend class LocateKey;
  void FillKeyRow(TzebRow* key, const TzebFieldList& fields, const std::vector<Variant>& values);
  int SearchThroughIndexes(TzebFieldList& key_fields, TzebRow* key);
  int SearchThroughIndex(const TzebIndex& index, TzebFieldList& key_fields, TzebRow* key);
  int ScanCurrentIndex(const TzebFieldList& key_fields, TzebRow* key);

  std::string index_field_names_;
  std::string index_name_;
  std::string filter_text_;
  std::unique_ptr<FilterTree> filter_tree_;
  std::shared_ptr<const SearchPattern> search_;
  std::vector<int> search_fields_;
  bool keeps_verdicts_ = false;
  FilterVerdicts verdicts_;
  KnownValueCharacters known_characters_;
};

}  // namespace notavo
