#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

namespace notavo {

class TField;
class TzebMemTable;
struct TzebRow;

// The card list's rows: the NAME of every card the table lets through, sorted
// ascending by the list itself (by character code, cards of one name in the
// table's row order). The sorted order of all cards is kept: a card added,
// rewritten or deleted on its own takes or leaves its place by itself, and
// only other changes of the cards (a load, an import, more posts at once than
// the table keeps track of) sort every card again; a change of the search
// only filters it again. Rows are borrowed from the table and valid until the
// next Reload.
class CardListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit CardListModel(TzebMemTable& cards, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Brings the rows up to date with the table, when it changed; true when it did.
  bool Reload();
  // The model row of a stored row, or -1 when it is not listed.
  int RowOf(const TzebRow* row) const;
  TzebRow* RowAt(int row) const { return Listed()[static_cast<size_t>(row)]; }
  // Puts the card being edited in its place under the name it is being
  // given, before the edit is posted (a rename shows at once).
  void Resort();

 private:
  class SortKeys;

  // The cards listed: every card while none is hidden, else those the table
  // lets through.
  const std::vector<TzebRow*>& Listed() const { return all_listed_ ? sorted_ : visible_; }
  void Update();
  TzebRow* EditedRow();
  bool EditEndedUnheard();
  void SortAll();
  // Follows the table's one-row changes since the last update; false when
  // the cards changed otherwise, and must all be sorted again.
  bool PlaceChangedRows();
  // Takes out the card at the table position; false when none is listed there.
  bool Unlist(size_t position);
  // Takes out a listed row, to be placed again from its table position.
  void TakeOutToPlace(const TzebRow* row, std::vector<size_t>& unplaced);
  void TakeOut(size_t index);
  // Moves the table position of every card from `from` on by `shift` places.
  void ShiftPositions(size_t from, int shift, std::vector<size_t>& unplaced);
  void PlaceByName(size_t position, const SortKeys& keys);
  void FilterVisible();

  TzebMemTable& cards_;
  TField* name_field_ = nullptr;
  std::vector<TzebRow*> sorted_;          // every card, by name
  std::vector<size_t> sorted_positions_;  // where each of them is in the table's row order
  std::vector<TzebRow*> visible_;         // the cards the table lets through, by name
  bool all_listed_ = true;
  // The card that was in edit at the last update; compared, never read.
  const TzebRow* listed_in_edit_ = nullptr;
  uint64_t rows_version_ = UINT64_MAX;
  uint64_t content_version_ = UINT64_MAX;
};

}  // namespace notavo
