/*
 * Ties the search box to the card commands. Erasing the text searches at once. Any other change
 * starts a zero-interval single-shot timer, so the search runs from the event loop once for all
 * the keys typed meanwhile. RunSearch shows failures over the window, then emits SearchDone.
 * edtSearchPropertiesChange runs the commands' search, emits ShownCardsChanged, then shows the
 * count and marks the hits. One event filter on both the box and the list moves the keyboard
 * between them.
 */
#include "ui/search_strip.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include "cards/card_commands.h"
#include "cards/card_table.h"
#include "query/query_errors.h"
#include "ui/card_body_editor.h"
#include "ui/card_list_model.h"
#include "ui/command_errors.h"
#include "ui/hit_name_delegate.h"
#include "ui/main_window_ui.h"

namespace notavo {

SearchStrip::SearchStrip(const MainWindowUi& widgets, CardCommands& commands, TzebMemTable& cards)
    : widgets_(widgets), commands_(commands), cards_(cards), timer_(new QTimer(this)) {
  // A zero interval fires once control is back in the event loop, after the key events already
  // queued have changed the text.
  timer_->setSingleShot(true);
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &SearchStrip::RunSearch);
  connect(widgets_.edtSearch, &QLineEdit::textChanged, this, &SearchStrip::TextChanged);
  // The one filter sees the keys of both the box and the list; KeyPressed tells them apart by
  // watched.
  widgets_.edtSearch->installEventFilter(this);
  widgets_.gridNames->installEventFilter(this);
}

SearchField SearchStrip::SearchedField() const {
  return static_cast<SearchField>(widgets_.comboSearch->currentData().toInt());
}

void SearchStrip::SetSearchedField(SearchField field) {
  // findData gives -1 for a field with no item, which leaves the combo with no current item.
  widgets_.comboSearch->setCurrentIndex(widgets_.comboSearch->findData(static_cast<int>(field)));
}

void SearchStrip::Clear() {
  widgets_.edtSearch->clear();
}

void SearchStrip::Focus() {
  widgets_.edtSearch->setFocus();
  widgets_.edtSearch->selectAll();
}

bool SearchStrip::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  bool handled = false;
  RunShowingErrors(widgets_.edtSearch->window(),
                   [&] { handled = KeyPressed(watched, *static_cast<QKeyEvent*>(event)); });
  return handled;
}

bool SearchStrip::KeyPressed(QObject* watched, const QKeyEvent& event) {
  // Any modifier but the keypad's passes the key on, so Shift+Down, for example, keeps its own
  // meaning in the list and the box.
  if (event.modifiers() & ~Qt::KeypadModifier) return false;
  const int key = event.key();
  QLineEdit& box = *widgets_.edtSearch;
  QTableView& list = *widgets_.gridNames;
  if (watched == &box) {
    if (key == Qt::Key_Escape && !box.text().isEmpty()) {
      ClearKeepingTheCard();
      return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) &&
        list.isEnabled()) {
      list.setFocus();
      return true;
    }
    return false;
  }
  // row() is -1 when there is no current row, so Up also comes back from an empty list.
  if (key == Qt::Key_Up && list.currentIndex().row() <= 0) {
    box.setFocus();
    return true;
  }
  return false;
}

void SearchStrip::ClearKeepingTheCard() {
  // The id is read before Clear shows every card, and the cursor is then put back on it; an id of
  // 0 is not located.
  const int id = commands_.CurrentId();
  Clear();
  if (id != 0) commands_.LocateCardById(id);
}

void SearchStrip::TextChanged() {
  // New, Rename and Escape clear the search and go on with every card
  // visible; a search that waited until then would move the cursor.
  if (widgets_.edtSearch->text().isEmpty()) {
    timer_->stop();
    RunSearch();
    return;
  }
  // A search of 100 000 bodies outlasts a key; the keys that come while it
  // waits or runs make it search only the text they leave.
  if (!timer_->isActive()) timer_->start();
}

void SearchStrip::RunSearch() {
  RunShowingErrors(widgets_.edtSearch->window(), [this] { edtSearchPropertiesChange(); });
  emit SearchDone();
}

void SearchStrip::edtSearchPropertiesChange() {
  try {
    commands_.Search(FromQString(widgets_.edtSearch->text()), SearchedField());
  } catch (const ESearchTextTooComplex&) {
    // The search before stays in force, with its count and its hits.
    throw;
  } catch (...) {
    // The failed search left every card visible.
    emit ShownCardsChanged();
    widgets_.lblSearchCount->clear();
    ShowHits();
    throw;
  }
  // Erasing a search that matched nothing must enable the card commands again.
  emit ShownCardsChanged();
  // ShowCount reads the list model's row count, so it runs only after the cards shown have
  // changed.
  ShowCount();
  ShowHits();
}

void SearchStrip::ShowCount() {
  QLabel& count = *widgets_.lblSearchCount;
  if (widgets_.edtSearch->text().isEmpty()) {
    count.clear();
    count.setAccessibleDescription(tr("No search in force"));
    return;
  }
  // For example, 12 rows in the list out of 340 cards in the table reads "12 of 340 cards".
  const int matches = widgets_.gridNamesModel->rowCount();
  const auto total = static_cast<int>(cards_.RowsInOrder().size());
  count.setText(matches == 0 ? tr("No card matches")
                             : tr("%1 of %2 cards").arg(matches).arg(total));
  count.setAccessibleDescription(count.text());
}

void SearchStrip::ShowHits() {
  const std::shared_ptr<const SearchPattern> search = commands_.SearchInForce();
  const SearchField field = SearchedField();
  // Names are marked unless only the contents are searched, and the body unless only the names
  // are; a null search marks nothing.
  widgets_.gridNamesDelegate->SetHighlightedSearch(field != SearchField::kContents ? search
                                                                                   : nullptr);
  // The delegate paints only when asked, so the viewport's update repaints the visible names with
  // the new marks.
  widgets_.gridNames->viewport()->update();
  widgets_.memText->SetHighlightedSearch(field != SearchField::kNames ? search : nullptr);
}

}  // namespace notavo
