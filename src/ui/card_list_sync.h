#pragma once

#include <QObject>
#include <memory>

class QTableView;

namespace notavo {

class CardListModel;
class TDataSource;
class TzebMemTable;

// Keeps the card list and the table's cursor on the same card, both ways:
// the list is reloaded and its highlight moved when the cards, the search or
// the cursor change; choosing a card in the list moves the cursor to it (an
// error of the move, such as a post the card's rules refuse, goes to the
// error box over the list's window). The list, its model, the table and the
// source must outlive this object.
class CardListSync : public QObject {
  Q_OBJECT

 public:
  CardListSync(QTableView& list, CardListModel& model, TzebMemTable& cards, TDataSource& source);
  ~CardListSync() override;

  // Brings the list up to date with the table now, highlighting the current card.
  void Sync();

 signals:
  // The cards or the edit state changed: unsaved changes may have come or gone.
  void CardsChanged();

 private:
  class TableLink;

  void SelectionChanged();
  void SyncLater();

  QTableView& list_;
  CardListModel& model_;
  TzebMemTable& cards_;
  std::unique_ptr<TableLink> link_;
  bool syncing_ = false;
  bool sync_pending_ = false;
};

}  // namespace notavo
