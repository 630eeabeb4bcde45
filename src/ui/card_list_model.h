#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

namespace notavo {

class TField;
class TzebMemTable;
struct TzebRow;

// The card list's rows: the NAME of every card the table lets through, sorted
// ascending by the list itself (by character code, not by the table's row
// order). The sorted order of all cards is kept and redone only when cards
// change; a change of the search only filters it again. Rows are borrowed
// from the table and valid until the next Reload.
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
  TzebRow* RowAt(int row) const { return visible_[static_cast<size_t>(row)]; }
  // Sorts the cards again by the names they show: a card being renamed takes
  // its place under its new name before the edit is posted.
  void Resort();

 private:
  void SortAll();
  void FilterVisible();

  TzebMemTable& cards_;
  TField* name_field_ = nullptr;
  std::vector<TzebRow*> sorted_;          // every card, by name
  std::vector<size_t> sorted_positions_;  // where each of them is in the table's row order
  std::vector<TzebRow*> visible_;         // the cards the table lets through, by name
  uint64_t rows_version_ = UINT64_MAX;
  uint64_t content_version_ = UINT64_MAX;
};

}  // namespace notavo
