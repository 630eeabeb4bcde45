#pragma once

#include <QObject>

class QEvent;
class QKeyEvent;
class QTimer;

namespace notavo {

class CardCommands;
class TzebMemTable;
enum class SearchField;
struct MainWindowUi;

// The search strip at work: the search box, the field it looks in and the
// count of the cards it finds. Erasing the search takes effect at once; any
// other text is searched from the event loop, once for all the keys that came
// meanwhile, so typing never waits for a search of every card. The hits are
// marked where the search looks: bold in the card list, highlighted in the
// body. Keys: Escape in the box clears the search and stays on the card;
// Enter and Down go to the card list; Up from the list's first card comes
// back. A failed search is shown in the error box over the window and leaves
// either the search before in force (text too complex) or every card shown.
// The widgets, the commands and the table must outlive this object.
class SearchStrip : public QObject {
  Q_OBJECT

 public:
  SearchStrip(const MainWindowUi& widgets, CardCommands& commands, TzebMemTable& cards);

  SearchField SearchedField() const;
  void SetSearchedField(SearchField field);
  // Erases the search at once: every card is shown, the cursor stays.
  void Clear();
  // Puts the keyboard in the search box with its text selected.
  void Focus();
  // Runs the search of the box's text now: edtSearch's handler, as the window
  // calls it when the text or the field changed.
  void edtSearchPropertiesChange();

 signals:
  // The cards shown changed; the count and the hits are not yet shown.
  void ShownCardsChanged();
  // A search of the box's text has run and the window shows what it found,
  // or the error it raised.
  void SearchDone();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool KeyPressed(QObject* watched, const QKeyEvent& event);
  void TextChanged();
  void RunSearch();
  void ClearKeepingTheCard();
  void ShowCount();
  void ShowHits();

  const MainWindowUi& widgets_;
  CardCommands& commands_;
  TzebMemTable& cards_;
  QTimer* timer_;
};

}  // namespace notavo
