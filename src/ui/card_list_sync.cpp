#include "ui/card_list_sync.h"

#include <QItemSelectionModel>
#include <QTableView>

#include "cards/card_table.h"
#include "table/data_source.h"
#include "ui/card_list_model.h"
#include "ui/command_errors.h"

namespace notavo {

class CardListSync::TableLink : public TDataLink {
 public:
  explicit TableLink(CardListSync& sync) : sync_(sync) {}

 protected:
  void ActiveChanged() override { sync_.Sync(); }
  void DataSetChanged() override {
    sync_.Sync();
    emit sync_.CardsChanged();
  }
  void DataSetScrolled(int) override { sync_.Sync(); }
  void EditingChanged() override { emit sync_.CardsChanged(); }

 private:
  CardListSync& sync_;
};

CardListSync::CardListSync(QTableView& list, CardListModel& model, TzebMemTable& cards,
                           TDataSource& source)
    : list_(list), model_(model), cards_(cards), link_(std::make_unique<TableLink>(*this)) {
  link_->SetDataSource(&source);
  connect(list_.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { RunShowingErrors(list_.window(), [this] { SelectionChanged(); }); });
}

CardListSync::~CardListSync() {
  // Letting go of the table tells the link once more; the list is not
  // brought up to date on the way out.
  syncing_ = true;
}

void CardListSync::Sync() {
  if (syncing_) return;
  syncing_ = true;
  model_.Reload();
  const int row = model_.RowOf(cards_.CurrentStoredRow());
  if (row >= 0) {
    const QModelIndex index = model_.index(row, 0);
    list_.selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_.scrollTo(index);
  } else {
    list_.selectionModel()->clear();
  }
  syncing_ = false;
}

void CardListSync::SelectionChanged() {
  if (syncing_) return;
  const QModelIndex current = list_.selectionModel()->currentIndex();
  if (!current.isValid()) return;
  TzebRow* row = model_.RowAt(current.row());
  if (row == cards_.CurrentStoredRow()) return;
  syncing_ = true;
  try {
    cards_.GotoBookmark(cards_.BookmarkOf(row));
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
  SyncLater();
}

void CardListSync::SyncLater() {
  // The list is still handling the click or key that moved the cursor; its
  // rows must stay as they are until it is done, or the highlight would land
  // on whatever card a re-sorted list has under the mouse.
  if (sync_pending_) return;
  sync_pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        sync_pending_ = false;
        RunShowingErrors(list_.window(), [this] { Sync(); });
      },
      Qt::QueuedConnection);
}

}  // namespace notavo
