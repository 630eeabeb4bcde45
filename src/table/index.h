#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/field_list.h"
#include "table/row.h"

namespace notavo {

// Options of an index as a whole; the first five set the same option on every key field.
enum TzebMemTableCompareOption : uint8_t {
  mtcoDescending = 1 << 0,
  mtcoCaseInsensitive = 1 << 1,
  mtcoPartialKey = 1 << 2,
  mtcoIgnoreNullKey = 1 << 3,
  mtcoIgnoreLocale = 1 << 4,
  mtcoUnique = 1 << 5,
  mtcoNonMaintained = 1 << 6,
};
using TzebMemTableCompareOptions = uint8_t;

inline constexpr std::string_view kRowOrderIndexName = "__MT__ROWORDER";
// Indexes a locate adds for itself are named this, followed by their key field text.
inline constexpr std::string_view kAutomaticIndexPrefix = "__MT__AUTO_";

// Options of an index definition. ixPrimary and ixExpression are kept but
// change nothing.
enum TIndexOption : uint8_t {
  ixPrimary = 1 << 0,
  ixUnique = 1 << 1,
  ixDescending = 1 << 2,
  ixCaseInsensitive = 1 << 3,
  ixExpression = 1 << 4,
  ixNonMaintained = 1 << 5,
};
using TIndexOptions = uint8_t;

// The compare options an index of the definition gets.
TzebMemTableCompareOptions CompareOptionsOf(TIndexOptions options);
// The per-field options the first five compare options set on every key field.
TzebifoOptions FieldOptionsOf(TzebMemTableCompareOptions options);

// A sorted index as a table declares it: its name, its key field text (as
// "NAME:C;ID") and its options.
struct TIndexDef {
  std::string Name;
  std::string Fields;
  TIndexOptions Options = 0;
};

// A table's index definitions. Every change is reported to the owner, which
// brings its indexes in line while it is open.
class TIndexDefs {
 public:
  explicit TIndexDefs(std::function<void()> on_change) : on_change_(std::move(on_change)) {}
  TIndexDefs(const TIndexDefs&) = delete;
  TIndexDefs& operator=(const TIndexDefs&) = delete;

  void Add(std::string name, std::string fields, TIndexOptions options = 0);
  void Clear();
  const TIndexDef* Find(std::string_view name) const;  // without regard to letter case
  const std::vector<TIndexDef>& Items() const { return items_; }

 private:
  std::vector<TIndexDef> items_;
  std::function<void()> on_change_;
};

// A set of row statuses, one bit per TzebRowStatus.
using TzebRowStatuses = uint8_t;
inline constexpr TzebRowStatuses StatusBit(TzebRowStatus status) {
  return static_cast<TzebRowStatuses>(1u << status);
}

// One ordered list of references to stored rows. The references are borrowed:
// the storage owns the rows, and every change of the storage reaches the
// index through maintenance before a row is freed.
struct TzebIndex {
  std::string Name;
  std::string KeyFieldText;
  TzebFieldList KeyFields;
  TzebMemTableCompareOptions CompareOptions = 0;
  std::vector<TzebRow*> References;
  bool Ordered = false;
  bool Sorted = false;
  bool RowOrder = false;
  bool Internal = false;
  bool Enabled = true;
  TzebRowStatuses Statuses =
      StatusBit(rsUnmodified) | StatusBit(rsModified) | StatusBit(rsInserted);

  int Count() const { return static_cast<int>(References.size()); }
  bool Admits(const TzebRow& row) const {
    return (Statuses & StatusBit(static_cast<TzebRowStatus>(row.RowStatus))) != 0;
  }
};

// The indexes of a table by name, in the order they were added. The
// row-order index comes first, lives as long as the collection and is never
// removed.
class TzebIndexes {
 public:
  TzebIndexes();
  TzebIndexes(const TzebIndexes&) = delete;
  TzebIndexes& operator=(const TzebIndexes&) = delete;

  TzebIndex& RowOrderIndex() { return *indexes_.front(); }
  TzebIndex* Find(std::string_view name) const;  // without regard to letter case
  const std::vector<std::unique_ptr<TzebIndex>>& All() const { return indexes_; }
  TzebIndex& Add(std::unique_ptr<TzebIndex> index);
  // Drops an index other than the row-order index.
  void Remove(const TzebIndex* index);
  // Empties every index and removes all but the row-order index.
  void Reset();

 private:
  std::vector<std::unique_ptr<TzebIndex>> indexes_;
};

// Position of the row with this identifier in the index, or -1. The
// row-order index is searched by halves, as its identifiers rise (or fall)
// with the position; other indexes are scanned.
int SearchIndexForRecordId(const TzebIndex& index, int32_t unique_id);
// Position of the row with this identifier at or after `from`, by a scan; -1 when absent.
int ScanIndexForRecordId(const TzebIndex& index, int32_t unique_id, int from);

}  // namespace notavo
