/*
 * Tests how the main window fits the desktop, built on WindowTest: unbound Alt and Ctrl letters,
 * accessible names, shortcut keys and their hints, tab order, window bounds, the ribbon's width,
 * dialog window flags, and what one run leaves for the next. Each slot starts the window with
 * Start, which adds window activation to the base start so that key clicks reach the window's
 * shortcuts. Helpers add cards through the command layer without the name dialog and rewrite the
 * settings file between a Stop and the next Start. BoundKeys and FocusableObjects gather every key
 * binding or every focusable accessible object, so checks cover the whole window and not only
 * named widgets. The class is passed to RegisterWindowTests by the object at the end of the file;
 * the file defines no main of its own.
 */
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "cards/card_table.h"
#include "cards/profile_file.h"
#include "dialog_script.h"
#include "storage/data_file_persistence.h"
#include "ui/about_dialog.h"
#include "ui/card_body_editor.h"
#include "ui/color_box.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/notavo_application.h"
#include "ui/ribbon.h"
#include "ui/text_edge.h"
#include "window_test.h"
#include "x11_desktop.h"

namespace notavo::testing {

// How the window fits the desktop: keys, names for screen readers, its place
// on the screen and in the cards, what it says while nothing can be typed.
class DesktopTest : public WindowTest {
  Q_OBJECT

 protected:
  // Truncate replaces the whole settings file, so any section the text leaves out is absent at the
  // next Start. Callers stop the window first, because a closing window writes its settings and
  // would overwrite this text.
  void WriteConfig(const QByteArray& text) {
    QFile config(PathOf("notavo.config"));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(text);
  }

  // Starts the window and waits until it has the keyboard.
  void Start() {
    WindowTest::Start();
    // Key clicks in these tests must reach the window's shortcuts, and those only fire while the
    // window is the active one.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  // Ends the run as a close does, but without the question.
  void CloseSaved() {
    // Saving first leaves nothing unsaved, so close runs without the question; the window object
    // is then destroyed, so the next Start builds a new one that reads the files back.
    Save();
    QVERIFY(window_->close());
    window_.reset();
  }

  void AddCards(const QStringList& names) {
    for (const QString& name : names) {
      // The name dialog is bypassed: the card goes straight to the commands object.
      // UpdateCardCommands runs after each card rather than once at the end.
      probe().Commands().AddCard(FromQString(name), Now());
      probe().UpdateCardCommands();
    }
  }

  // Every key of the window's commands and access letters.
  QList<QKeySequence> BoundKeys() {
    QList<QKeySequence> keys;
    // Only actions added to the window itself are read here, while findChildren finds QShortcut
    // objects at any depth below the window. A sequence that appears twice in the result means two
    // bindings share it.
    for (QAction* action : window_->actions()) keys << action->shortcuts();
    for (QShortcut* shortcut : window_->findChildren<QShortcut*>()) keys << shortcut->keys();
    return keys;
  }

  // The accessible objects under the window that take the keyboard focus.
  static void FocusableObjects(QAccessibleInterface* node, QList<QAccessibleInterface*>& found) {
    // child() may give null, which ends that branch. A node that is invisible or not focusable is
    // left out, but its children are still visited.
    if (node == nullptr) return;
    if (node->state().focusable && !node->state().invisible) found << node;
    for (int i = 0; i < node->childCount(); ++i) FocusableObjects(node->child(i), found);
  }

 private slots:
  void strayAltAndCtrlLettersTypeNothing() {
    Start();
    AddCards({"Anna"});
    // The body is saved next, so any edit a stray key makes would show as unsaved.
    ui().memText->setPlainText("Body");
    Save();
    QVERIFY(!window_->HasUnsavedChanges());
    const QList<QKeySequence> bound = BoundKeys();
    int typed = 0;
    // Both text boxes are tried, because each handles letters on its own.
    for (QWidget* box : std::initializer_list<QWidget*>{ui().memText, ui().edtSearch}) {
      box->setFocus();
      for (char letter = 'a'; letter <= 'z'; ++letter) {
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
              Qt::AltModifier | Qt::ShiftModifier, Qt::AltModifier | Qt::ControlModifier}) {
          // Key_A + letter - 'a' turns the character into its key: 'c' gives Key_A + 2, which is
          // Key_C.
          const QKeySequence keys(QKeyCombination(modifiers, Qt::Key(Qt::Key_A + letter - 'a')));
          // The boxes' own Ctrl keys edit as they always did (Ctrl+V pastes).
          const bool edit_key = modifiers == Qt::ControlModifier;
          // A bound sequence runs its command (it may open a dialog), so it is not sent here.
          if (bound.contains(keys) || edit_key) continue;
          // Only Alt, Alt+Shift and Alt+Ctrl clicks get this far, because Ctrl alone is skipped
          // above.
          QTest::keyClick(box, letter, modifiers);
          ++typed;
        }
      }
    }
    // At most 2 boxes × 26 letters × 3 modifier sets = 156 clicks can be sent. More than 120 means
    // no more than 35 were skipped as bound, so most combinations were really sent.
    QVERIFY(typed > 120);
    QCOMPARE(ui().memText->toPlainText(), QString("Body"));
    QCOMPARE(ui().edtSearch->text(), QString());
    // No stray key may start an edit, even one that leaves the text unchanged.
    QVERIFY(!window_->HasUnsavedChanges());
    // The boxes' own keys still work, and plain letters are typed.
    ui().edtSearch->setFocus();
    QTest::keyClicks(ui().edtSearch, "an");
    // Ctrl+A is one of the Ctrl keys skipped above, and it still selects the whole text "an".
    QTest::keyClick(ui().edtSearch, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ui().edtSearch->selectedText(), QString("an"));
  }

  // Names are read from the accessibility tree, not from widget fields, so every object a screen
  // reader can move to is checked, including ones no field of the window holds.
  void everyFocusableControlIsNamed() {
    Start();
    AddCards({"Anna", "Bert"});
    QList<QAccessibleInterface*> focusable;
    FocusableObjects(QAccessible::queryAccessibleInterface(window_.get()), focusable);
    QStringList names;
    for (QAccessibleInterface* node : focusable) {
      const QString name = node->text(QAccessible::Name);
      // On failure the message gives the object's class name, object name and role number, so the
      // nameless object can be found.
      QVERIFY2(!name.isEmpty(),
               qPrintable(QString("%1 %2 %3")
                              .arg(node->object() ? node->object()->metaObject()->className() : "")
                              .arg(node->object() ? node->object()->objectName() : "")
                              .arg(node->role())));
      names << name;
    }
    // Each of these names must belong to some focusable object.
    for (const char* expected : {"Find", "Look In", "Font", "Font Colour", "Font Size", "Card Body",
                                 "Card List", "Application Menu", "Stay On Top"})
      QVERIFY2(names.contains(expected), expected);
    // The description carries the card count: two cards added give "2 cards".
    QCOMPARE(ui().gridNames->accessibleDescription(), QString("2 cards"));
    // The clear button is taken as the first tool-button child of the search box.
    auto* clear = ui().edtSearch->findChild<QToolButton*>();
    QVERIFY(clear != nullptr);
    QCOMPARE(clear->accessibleName(), QString("Clear Search"));
    QCOMPARE(ui().lblSearchCount->accessibleName(), QString("Search Count"));
    // The search box is labelled by "Find:"
    const auto labels =
        QAccessible::queryAccessibleInterface(ui().edtSearch)->relations(QAccessible::Label);
    // Exactly one Label relation; the first member of the pair is the label's own interface.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0].first->text(QAccessible::Name), QString("Find:"));
  }

  void newKeysRunTheirCommandsAndShowInTheHints() {
    Start();
    AddCards({"Anna"});
    // Each hint is the command's caption followed by its key in parentheses.
    QCOMPARE(ui().btnExportPdf->toolTip(), QString("Export to PDF (Ctrl+E)"));
    QCOMPARE(ui().btnHelp->toolTip(), QString("Help (F1)"));
    QCOMPARE(ui().btnStayOnTop->toolTip(), QString("Stay On Top (Ctrl+T)"));
    QCOMPARE(ui().dxRibbon1->ApplicationButton()->toolTip(), QString("Application Menu (F10)"));
    const QList<QKeySequence> bound = BoundKeys();
    // Each sequence must occur once across actions and shortcuts. Qt does not fire a shortcut that
    // two bindings share, so a duplicate would leave both commands silent.
    for (const QKeySequence& keys : bound)
      QVERIFY2(bound.count(keys) == 1, qPrintable(keys.toString()));
    // Keys are sent to memText to show that the commands work while the body editor has the focus.
    ui().memText->setFocus();
    // Ctrl+E: the export's file dialog
    QString opened;
    // The step records the dialog's title and rejects it, so no file is written.
    script_.Then([&opened](QWidget* dialog) {
      opened = dialog->windowTitle();
      qobject_cast<QDialog*>(dialog)->reject();
    });
    QTest::keyClick(ui().memText, Qt::Key_E, Qt::ControlModifier);
    // Waited for rather than checked once, in case the dialog opens only after the key click
    // returns.
    QTRY_VERIFY(script_.Done());
    QCOMPARE(opened, QString("Export to PDF"));
    // After the dialog closes, the window is made active again, since the following Ctrl+T must
    // reach its shortcut.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Ctrl+T, twice
    QTest::keyClick(ui().memText, Qt::Key_T, Qt::ControlModifier);
    // Two presses toggle the option on, then off again.
    QVERIFY(ui().btnStayOnTop->isChecked());
    QTest::keyClick(ui().memText, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!ui().btnStayOnTop->isChecked());
    // F10 and the Menu key: the application menu
    for (const Qt::Key key : {Qt::Key_F10, Qt::Key_Menu}) {
      QMenu* menu = ui().dxRibbon1->ApplicationMenu();
      // Closed as soon as it is up, however long a busy machine takes to show it.
      QTimer closer;
      closer.setInterval(10);
      // The menu is the connection's context object, so the lambda cannot outlive it.
      connect(&closer, &QTimer::timeout, menu, [menu, &closer] {
        // The timer keeps polling every 10 ms until the menu is the active popup.
        if (QApplication::activePopupWidget() != menu) return;
        // The object name serves as a flag that QTRY_COMPARE can read, whether or not the key
        // click returns before the menu closes.
        menu->setObjectName("seen");
        closer.stop();
        menu->close();
      });
      closer.start();
      QTest::keyClick(ui().memText, key);
      QTRY_COMPARE(menu->objectName(), QString("seen"));
      // Cleared, so the next key must set the flag again.
      menu->setObjectName({});
    }
    // F1: Help
    QSignalSpy help(ui().btnHelp, &QAction::triggered);
    // File URLs go to this object instead of the desktop, so Help opens nothing outside the test;
    // the handler is removed at the end.
    QDesktopServices::setUrlHandler("file", this, "deleteLater");
    // This accepts a dialog in case Help shows one; Clear then drops the step if none appeared.
    script_.Then([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); });
    QTest::keyClick(ui().memText, Qt::Key_F1);
    QCOMPARE(help.count(), 1);
    script_.Clear();
    QDesktopServices::unsetUrlHandler("file");
  }

  void tabVisitsEveryControlInOrder() {
    Start();
    AddCards({"Anna"});
    ui().memText->setFocus();
    QList<QWidget*> visited;
    // The focus is recorded before each Tab, so the 10 entries cover the start and nine steps. The
    // last expected widget is memText again, which shows the order wraps round.
    for (int i = 0; i < 10; ++i) {
      visited << QApplication::focusWidget();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The cast gives the initializer list QWidget* as its element type.
    const QList<QWidget*> expected = {static_cast<QWidget*>(ui().memText),
                                      ui().gridNames,
                                      ui().edtSearch,
                                      ui().comboSearch,
                                      ui().dxRibbon1->ApplicationButton(),
                                      ui().comboFont,
                                      ui().comboColor,
                                      ui().comboSize,
                                      ui().btnStayOnTop,
                                      ui().memText};
    QStringList names;
    // "none" is used for a step where nothing has the focus, so the failure message still lines up
    // with the visits.
    for (QWidget* widget : visited) names << (widget ? widget->objectName() : "none");
    for (int i = 0; i < expected.size(); ++i) {
      QWidget* focus = visited[i];
      // An editable box has the focus in its line edit.
      while (focus != nullptr && focus != expected[i] && focus->parentWidget() == expected[i])
        focus = focus->parentWidget();
      QVERIFY2(focus == expected[i], qPrintable(names.join(", ")));
    }
  }

  // One row is larger than the screen, one lies past the right and bottom edges, one has negative
  // coordinates, and one holds the defaults of 644 × 579 at 100,100, which must fit too.
  void savedBoundsAreFittedIntoTheScreen_data() {
    QTest::addColumn<QByteArray>("form");
    QTest::newRow("larger than any screen") << QByteArray("top=0\nleft=0\nwidth=5000\nheight=4000");
    QTest::newRow("beyond the right and bottom")
        << QByteArray("top=3000\nleft=4000\nwidth=600\nheight=500");
    QTest::newRow("above and left of the screen")
        << QByteArray("top=-900\nleft=-900\nwidth=644\nheight=579");
    QTest::newRow("the defaults") << QByteArray("top=100\nleft=100\nwidth=644\nheight=579");
  }
  void savedBoundsAreFittedIntoTheScreen() {
    QFETCH(QByteArray, form);
    // The first Start creates the files; the Stop comes before the write so that the closing
    // window does not overwrite the new form section.
    Start();
    Stop();
    WriteConfig("[form]\n" + form + "\n");
    Start();
    // availableGeometry leaves out the desktop's panels, so the frame must stay clear of them too.
    const QRect available = window_->screen()->availableGeometry();
    // QTRY allows for the window manager moving or resizing the window after show. The message
    // gives the frame's place and size against the available size.
    QTRY_VERIFY2(available.contains(window_->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                .arg(window_->frameGeometry().x())
                                .arg(window_->frameGeometry().y())
                                .arg(window_->frameGeometry().width())
                                .arg(window_->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
    QVERIFY(window_->statusBar()->isVisible());
    QVERIFY(ui().btnStayOnTop->isVisible());
    // The status bar is on the screen, inside the window, once the window
    // manager's move has reached the widgets.
    QTRY_VERIFY(window_->screen()->geometry().contains(
        QRect(ui().btnStayOnTop->mapToGlobal(QPoint(0, 0)), ui().btnStayOnTop->size())));
  }

  void theCardAndLookInAreKeptForTheNextRun() {
    Start();
    AddCards({"Anna", "Bert", "Carl"});
    // Id 2 is the card that the next check shows is Bert, the second one added.
    QVERIFY(probe().Commands().LocateCardById(2));
    QCOMPARE(CurrentName(), QString("Bert"));
    ui().comboSearch->setCurrentText("Names and Contents");
    CloseSaved();
    Start();
    QCOMPARE(CurrentName(), QString("Bert"));
    // The list's current row must be Bert as well, not only the commands' current card.
    QCOMPARE(ui().gridNames->currentIndex().data().toString(), QString("Bert"));
    QCOMPARE(ui().comboSearch->currentText(), QString("Names and Contents"));
    ui().comboSearch->setCurrentText("Card Contents");
    CloseSaved();
    // A card that is gone: the first card, as at any start
    ProfileFile config(FromQString(PathOf("notavo.config")));
    QCOMPARE(config.ReadInteger("place", "current_card", 0), 2);
    // "Card Contents", chosen before that close, is stored as the word "contents".
    QCOMPARE(config.ReadString("place", "look_in", ""), std::string("contents"));
    // 99 is an id that no card here has.
    config.WriteInteger("place", "current_card", 99);
    config.Save();
    Start();
    QCOMPARE(CurrentName(), QString("Anna"));
    // The look-in choice is still restored even though the card could not be.
    QCOMPARE(ui().comboSearch->currentText(), QString("Card Contents"));
  }

  void withNoCardTheBodySaysHowToMakeOne() {
    Start();
    QCOMPARE(ui().memText->placeholderText(),
             QString("There are no cards yet. To make the first card, choose New (Ctrl+N)."));
    // With no card, a typed key is taken back; QTRY allows for that happening after the click.
    QTest::keyClicks(ui().memText, "x");
    QTRY_COMPARE(ui().memText->toPlainText(), QString());
    AddCards({"Anna"});
    // The placeholder goes away as soon as a card exists.
    QCOMPARE(ui().memText->placeholderText(), QString());
  }

  void aPanelSaysWhileThereAreUnsavedChanges() {
    Start();
    QVERIFY(!ui().lblUnsaved->isVisible());
    AddCards({"Anna"});
    // Adding a card counts as an unsaved change.
    QVERIFY(ui().lblUnsaved->isVisible());
    QCOMPARE(ui().lblUnsaved->text(), QString("Unsaved changes"));
    Save();
    QVERIFY(!ui().lblUnsaved->isVisible());
    ui().memText->setFocus();
    QTest::keyClicks(ui().memText, "x");
    QVERIFY(ui().lblUnsaved->isVisible());
    // The title carries no unsaved mark; only the panel shows it.
    QCOMPARE(window_->windowTitle(), QString("Torvane Notavo"));
    Save();
    QVERIFY(!ui().lblUnsaved->isVisible());
  }

  void aRelativeDataFileIsBesideTheSettingsFile() {
    Start();
    Stop();
    // The existing data file is renamed to the name the settings will give, so its cards are found
    // under that name.
    QVERIFY(QFile::rename(PathOf("mydata.data"), PathOf("cards.data")));
    WriteConfig("[data]\ndata_file=cards.data\n");
    QTemporaryDir elsewhere;
    const QString started_in = QDir::currentPath();
    // The working directory is moved to an empty folder, so a name resolved against it would land
    // there instead.
    QDir::setCurrent(elsewhere.path());
    Start();
    AddCards({"Anna"});
    CloseSaved();
    // The old working directory is restored before the checks, so the rest of the run is not
    // affected.
    QDir::setCurrent(started_in);
    QVERIFY(QFile::exists(PathOf("cards.data")));
    QVERIFY(!QFile::exists(QDir(elsewhere.path()).filePath("cards.data")));
    ProfileFile config(FromQString(PathOf("notavo.config")).c_str());
    // The setting keeps the relative name as it was written.
    QCOMPARE(config.ReadString("data", "data_file", ""), std::string("cards.data"));
  }

  // At the window's default width every Home group shows whole, with no
  // scroll bar over the groups' captions; a narrower window scrolls them
  // sideways and never squeezes one button's caption into the next.
  void theRibbonFitsTheDefaultWidthAndScrollsWhenNarrower() {
    Start();
    auto* home = window_->findChild<QWidget*>("ribbonCards");
    QVERIFY(home != nullptr);
    // The ribbon page's parent is the scroll area's viewport, and the viewport's parent is the
    // QScrollArea.
    auto* scroller = qobject_cast<QScrollArea*>(home->parentWidget()->parentWidget());
    QVERIFY(scroller != nullptr);
    // At twice the scale the default width is more than a small screen has.
    if (window_->devicePixelRatio() == 1) {
      // 644 is the default width; QTRY waits until the window manager has applied the resize.
      window_->resize(644, window_->height());
      QTRY_COMPARE(window_->width(), 644);
      // The layouts update the scroll bar's visibility before it is checked.
      QCoreApplication::processEvents();
      QVERIFY2(!scroller->horizontalScrollBar()->isVisible(),
               qPrintable(QString("content %1 in %2")
                              .arg(home->minimumSizeHint().width())
                              .arg(scroller->viewport()->width())));
    }
    // The minimum is cleared so that a width of 420, below the window's own minimum, can be
    // applied.
    window_->setMinimumWidth(0);
    window_->resize(420, window_->height());
    QTRY_VERIFY(scroller->horizontalScrollBar()->isVisible());
    // The page keeps at least its minimum size hint, so the area scrolls rather than squeezing the
    // buttons.
    QVERIFY(home->width() >= home->minimumSizeHint().width());
  }

  void fixedDialogsAndTheListHeaderOfferOnlyWhatWorks() {
    Start();
    QHeaderView* header = ui().gridNames->horizontalHeader();
    // The list header offers no sorting, since neither a sort indicator nor clickable sections are
    // shown.
    QVERIFY(!header->isSortIndicatorShown());
    QVERIFY(!header->sectionsClickable());
    // No dialog owned by the window offers a minimise or maximise button.
    for (QDialog* dialog : window_->findChildren<QDialog*>()) {
      QVERIFY2(
          !(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)),
          qPrintable(dialog->objectName()));
    }
    TfrmAbout& about = probe().AboutDialog();
    // A longer sample path, so the layout is checked with a realistic last line.
    probe().AboutDialog().lblDataFile->setText("Your cards are stored in /home/a/mydata.data.");
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // The box is of fixed size: its minimum equals its maximum.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    // No more room below the last line than around the box's edges.
    const QRect last = about.lblDataFile->geometry();
    // The margin below the last label is under 40 pixels, and the whole box is under 387 pixels
    // high.
    QVERIFY(about.height() - last.bottom() < 40);
    QVERIFY(about.height() < 387);
    // The window manager offers what it likes for minimising; maximising a
    // box of fixed size it must not. It settles the actions once it has read
    // the box's fixed size, which may come after the box is shown.
    std::optional<QStringList> actions;
    // The comma expression stores the answer and then tests it. An empty optional, meaning the
    // server gave no answer, ends the wait at once; otherwise the wait lasts until the close
    // action is listed.
    QTRY_VERIFY((actions = AllowedActionsOnServer(about), !actions) ||
                actions->contains("_NET_WM_ACTION_CLOSE"));
    if (actions) {
      QVERIFY2(actions->contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions->join(" ")));
      // Vertical maximise and resize must both be missing for a box of fixed size.
      QVERIFY2(!actions->contains("_NET_WM_ACTION_MAXIMIZE_VERT"), qPrintable(actions->join(" ")));
      QVERIFY2(!actions->contains("_NET_WM_ACTION_RESIZE"), qPrintable(actions->join(" ")));
    }
    about.close();
  }
};

// Constructed during static initialisation, before any main runs.
const RegisterWindowTests<DesktopTest> registered;

}  // namespace notavo::testing

#include "desktop_test.moc"
