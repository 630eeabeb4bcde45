/*
 * Drives the real TfrmMain through its commands, keys, mouse and dialogs. Each test gets a fresh
 * temporary folder from init, and cleanup stops the window before the folder is removed. Start
 * builds a window on the program folder and attaches a spy to SearchDone. Search helpers use that
 * spy to wait for the one search a change starts. Modal dialogs are answered by DialogScript steps
 * (TypeName, ClickButton, AcceptMessage), queued before the command that opens them, and checked
 * with Done afterwards. Tests that expect dialogs while the window is being built construct
 * TfrmMain directly instead of calling Start. A custom main runs everything under the program's
 * own application object.
 */
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <memory>

#include "cards/card_table.h"
#include "cards/profile_file.h"
#include "cards/settings.h"
#include "../search_cases.h"
#include "dialog_script.h"
#include "print/card_report.h"
#include "query/search_pattern.h"
#include "storage/data_file_dialogs.h"
#include "storage/data_file_persistence.h"
#include "table/errors.h"
#include "ui/about_dialog.h"
#include "ui/backup_question_dialog.h"
#include "ui/card_body_editor.h"
#include "ui/close_dialog.h"
#include "ui/color_box.h"
#include "ui/confirm_dialog.h"
#include "ui/main_window.h"
#include "ui/name_dialog.h"
#include "ui/notavo_application.h"
#include "ui/ribbon.h"
#include "ui/search_hits.h"
#include "ui/text_edge.h"
#include "x11_desktop.h"

namespace notavo::testing {

// Takes the place of the desktop's program for opening files.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // The last URL handed to Open; it stays empty until a file URL arrives.
  QUrl opened;

 public slots:
  // setUrlHandler calls its receiver by method name, so Open must stay a slot.
  void Open(const QUrl& url) { opened = url; }
};

// Drives the real window in a temporary program folder.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // The temporary root, created again by init for each test.
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<TfrmMain> window_;
  // Created anew in each Start, so counts apply to the current window only.
  std::unique_ptr<QSignalSpy> searches_;  // the window's SearchDone
  DialogScript script_;
  // The text of the last message box accepted by AcceptMessage.
  QString last_message_;

  // The folder the window treats as its program folder: the temporary root, or a subfolder chosen
  // by UseProgramFolder.
  QString program_folder_;

  // encodeName gives the file-system encoding of the path, for example for a folder name beyond
  // ASCII, and a trailing "/" is added.
  std::string ProgramDir() const { return QFile::encodeName(program_folder_).toStdString() + "/"; }
  QString PathOf(const QString& name) const { return QDir(program_folder_).filePath(name); }
  // Must run before Start, which reads program_folder_. mkdir fails, and so does the test, if the
  // subfolder already exists.
  void UseProgramFolder(const QString& name) {
    QVERIFY(QDir(folder_->path()).mkdir(name));
    program_folder_ = folder_->filePath(name);
  }

  void Start() {
    window_ = std::make_unique<TfrmMain>(ProgramDir());
    // The spy is attached before show, so a SearchDone emitted from show onwards is counted.
    searches_ = std::make_unique<QSignalSpy>(window_.get(), &TfrmMain::SearchDone);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Puts the text into the search box as a paste would, and waits for the
  // search it starts.
  void SetSearchText(const QString& text) {
    // Exactly one new search must follow. If the text equals the box's current text, setText
    // changes nothing and no search comes, so callers clear the box first where the text may
    // repeat.
    const qsizetype searches = searches_->count();
    window_->edtSearch->setText(text);
    QTRY_COMPARE(searches_->count(), searches + 1);
  }
  // Types the keys into the search box, and waits for the one search they start.
  void TypeInSearchBox(const char* keys) {
    // A burst of keys starts a single search after the typing (see
    // keysThatComeTogetherRunOneSearch), so one more signal is awaited.
    const qsizetype searches = searches_->count();
    QTest::keyClicks(window_->edtSearch, keys);
    QTRY_COMPARE(searches_->count(), searches + 1);
  }

  // Closes the window without asking anything, as when the test ends.
  void Stop() {
    if (!window_) return;
    // The changed flag is cleared and the open edit cancelled first, so close finds nothing to
    // save and asks no question. Without a window it returns at once.
    window_->Persistence().CardsChanged = false;
    window_->Cards().Cancel();
    window_->close();
    window_.reset();
  }

  QStringList ListedNames() {
    // Column 0 of each row, in the order the list shows.
    QStringList names;
    auto* model = window_->gridNames->model();
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->index(row, 0).data().toString();
    return names;
  }

  QString CurrentName() { return ToQString(window_->Commands().CurrentName()); }

  // Types text as a keyboard of its script does: one key event per
  // character, carrying the character (QTest::keyClicks knows Latin-1 only).
  static void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
      // A high surrogate followed by another unit travels with its partner: "😀" is two UTF-16
      // units and is sent as one event, while "Ł" is one unit. A lone high surrogate at the end is
      // sent alone.
      const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                          Qt::NoModifier);
      i += length;
    }
  }

  // Types a name into the name dialog and presses OK.
  DialogScript::Step TypeName(const QString& name) {
    // QVERIFY inside the step returns from the step only; the script goes on with its next step.
    return [name](QWidget* dialog) {
      auto* name_dialog = qobject_cast<TfrmName*>(dialog);
      QVERIFY(name_dialog != nullptr);
      name_dialog->edtNew->setText(name);
      name_dialog->OKBtn->click();
    };
  }
  DialogScript::Step ClickButton(const char* object_name) {
    // The name is captured as a pointer, so it must live until the step runs: a literal, or a
    // buffer the caller keeps, as closeQuestionAnswers does.
    return [object_name](QWidget* dialog) {
      auto* button = dialog->findChild<QPushButton*>(object_name);
      QVERIFY2(button != nullptr, object_name);
      button->click();
    };
  }
  DialogScript::Step AcceptMessage() {
    // Captures this in order to store the box's text in last_message_ before accepting it.
    return [this](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      QVERIFY(box != nullptr);
      last_message_ = box->text();
      box->accept();
    };
  }

  void AddCard(const QString& name) {
    // The step is queued before the trigger, and Done is checked straight after it, so the name
    // dialog must open and be answered while trigger runs.
    script_.Then(TypeName(name));
    window_->btnNew->trigger();
    QVERIFY(script_.Done());
  }

  // Adds a card whose body is stored as given, bypassing the editor.
  void AddCardWithBody(const QString& name, const QByteArray& body) {
    AddCard(name);
    // Written through the card table's Edit, field and Post, so the bytes are stored exactly as
    // given, for example CR LF kept.
    window_->Cards().Edit();
    window_->Cards().FieldByName(kCardText).SetAsString(body.toStdString());
    window_->Cards().Post();
  }

  QByteArray StoredBodyOf(const QString& name) {
    // The previous current card is selected again afterwards by a second click.
    const QString current = CurrentName();
    SelectCard(name);
    const QByteArray body =
        QByteArray::fromStdString(window_->Cards().FieldByName(kCardText).AsString());
    SelectCard(current);
    return body;
  }

  // Clicks the card's row in the list, as the user would.
  void SelectCard(const QString& name) {
    // The row follows the list's current order, so a narrowing search changes which row is
    // clicked.
    const int row = static_cast<int>(ListedNames().indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name));
    QTableView* list = window_->gridNames;
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    // A hand never holds still between press and release.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, cell.center());
    // The 1-pixel move between press and release is deliberate.
    QTest::mouseMove(list->viewport(), cell.center() + QPoint(1, 1));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell.center() + QPoint(1, 1));
    // Lets events queued by the click run before the caller checks the result.
    QCoreApplication::processEvents();
  }

  QString HighlightedName() {
    const QModelIndexList rows = window_->gridNames->selectionModel()->selectedRows();
    // Mismatches come back as readable text, for example "0 rows selected" or "focus apart", so a
    // failed QCOMPARE shows what is wrong.
    if (rows.size() != 1) return QString("%1 rows selected").arg(rows.size());
    if (window_->gridNames->currentIndex().row() != rows[0].row()) return "focus apart";
    return rows[0].data().toString();
  }

  // The action of the body editor's right-click menu with this name
  // ("edit-cut", "edit-delete", "edit-undo", ...).
  void TriggerContextCommand(const char* name) {
    // createStandardContextMenu hands ownership to the caller, so the unique_ptr deletes the menu.
    std::unique_ptr<QMenu> menu(window_->memText->createStandardContextMenu());
    auto* action = menu->findChild<QAction*>(name);
    QVERIFY2(action != nullptr, name);
    // The action must be enabled; for example, edit-undo needs an undo step to exist.
    QVERIFY2(action->isEnabled(), name);
    action->trigger();
  }

 private slots:
  void init() {
    // Each test gets a fresh folder, so files from one test never reach the next.
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // This resets any subfolder a previous test chose with UseProgramFolder.
    program_folder_ = folder_->path();
    last_message_.clear();
    // Drops steps that a failed test left unanswered.
    script_.Clear();
  }
  void cleanup() {
    // The window is stopped first, so it closes while its folder still exists.
    Stop();
    folder_.reset();
  }

  void firstRunCreatesBothFilesAndDisablesTheCardCommands() {
    Start();
    QCOMPARE(QFileInfo(PathOf("mydata.data")).size(), 182);
    QVERIFY(QFile::exists(PathOf("notavo.config")));
    // The mask 0x0077 covers every group and other permission bit in QFileDevice, so the data file
    // is readable by its owner alone.
    QCOMPARE(QFile(PathOf("mydata.data")).permissions() & 0x0077, QFileDevice::Permissions());
    QVERIFY(window_->FirstRun());
    QVERIFY(!window_->btnRename->isEnabled());
    QVERIFY(!window_->btnDelete->isEnabled());
    QVERIFY(!window_->btnPrint->isEnabled());
    // With no card, the list is disabled and so are the commands that need a card; New and Save
    // stay available.
    QVERIFY(!window_->gridNames->isEnabled());
    QVERIFY(window_->btnNew->isEnabled());
    QVERIFY(window_->btnSave->isEnabled());
    QCOMPARE(window_->windowTitle(), QString("Torvane Notavo"));
    QCOMPARE(window_->comboFont->currentText(), QString("MS Sans Serif"));
    QCOMPARE(window_->comboColor->Color(), 0u);
    QCOMPARE(window_->comboSize->currentText(), QString("10"));
  }

  void settingsValuesAreAppliedWithTheirDefaults() {
    Start();
    Stop();
    QFile config(PathOf("notavo.config"));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // width=letters is not a number, so the default of 644 is used while height=500 applies;
    // color=nonsense gives black, and size=14 reaches both the combo and the editor's font.
    config.write(
        "[form]\ntop=0x20\nleft=40\nwidth=letters\nheight=500\n[font]\nname=DejaVu Sans\n"
        "color=nonsense\nsize=14\n");
    config.close();
    Start();
    QVERIFY(!window_->FirstRun());
    QCOMPARE(window_->width(), 644);
    QCOMPARE(window_->height(), 500);
    QCOMPARE(window_->comboSize->currentText(), QString("14"));
    // an unreadable colour falls back to black
    QCOMPARE(window_->comboColor->Color(), 0u);
    QCOMPARE(window_->memText->font().pointSize(), 14);
  }

  void aDataFileChangedBehindTheWindowIsNotSavedOverWithoutAsking() {
    Start();
    AddCard("Anna");
    window_->btnSave->trigger();
    // The data file is removed and written anew with 13 bytes, "their version", so it differs from
    // what the window last saved.
    QFile::remove(PathOf("mydata.data"));
    QFile data(PathOf("mydata.data"));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write("their version");
    data.close();
    AddCard("Bert");
    // Cancel leaves the other program's 13 bytes in place.
    script_.Then(ClickButton("btnCancel"));
    window_->btnSave->trigger();
    QVERIFY(script_.Done());
    QCOMPARE(QFileInfo(PathOf("mydata.data")).size(), 13);
    // Keep Both leaves one file matching mydata.changed-*.data and saves the cards over the data
    // file, which grows past 13 bytes.
    script_.Then(ClickButton("btnKeepBoth"));
    window_->btnSave->trigger();
    QVERIFY(script_.Done());
    QCOMPARE(QDir(program_folder_).entryList({"mydata.changed-*.data"}).size(), 1);
    QVERIFY(QFileInfo(PathOf("mydata.data")).size() > 13);
  }

  void aDamagedDataFileIsRestoredFromItsBackupAndTheProgramEnds() {
    Start();
    AddCard("Anna");
    window_->btnSave->trigger();
    AddCard("Bert");
    window_->btnSave->trigger();  // the backup now holds Anna alone
    Stop();
    QFile data(PathOf("mydata.data"));
    // Overwritten with bytes that are not a card file, so the next load fails.
    QVERIFY(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
    data.write("not a card file");
    data.close();

    QString question;
    // The first step answers Yes to the backup question and records its three label lines joined
    // by "|"; the second accepts the message that follows.
    script_
        .Then([&question](QWidget* dialog) {
          auto* ask = qobject_cast<TfrmDlgYesNo*>(dialog);
          QVERIFY(ask != nullptr);
          question = ask->Label1->text() + "|" + ask->Label2->text() + "|" + ask->Label3->text();
          ask->btnYes->click();
        })
        .Then(AcceptMessage());
    // Built directly rather than by Start, because the dialogs run while the window is being built
    // and the window is never shown.
    window_ = std::make_unique<TfrmMain>(ProgramDir());
    QVERIFY(script_.Done());
    QVERIFY(window_->TerminationRequested());
    const QString data_file = PathOf("mydata.data");
    QCOMPARE(question, "Cannot load data file " + data_file + ". It appears to be corrput.|" +
                           "Would you like to use the backup file " + PathOf("mydata.backup") +
                           "?|" + "(If you choose \"No\" the program will close.)");
    QVERIFY(last_message_.startsWith("Data file was restored from backup."));
    // The damaged file is kept beside the data file with ".damaged" added.
    QVERIFY(QFile::exists(data_file + ".damaged"));
    window_.reset();  // a requested end runs no closing sequence

    Start();  // the next start loads the restored file without a question
    // Only Anna remains, which is what the backup held.
    QCOMPARE(ListedNames(), QStringList{"Anna"});
  }

  // Without a usable backup the start offers a way in instead of ending
  // every time: here, the cards the damaged file still holds.
  void aDamagedFileWithoutABackupOpensTheCardsItStillHolds() {
    Start();
    AddCard("Anna");
    AddCardWithBody("Bert", QByteArray(300, 'b'));
    window_->btnSave->trigger();
    Stop();
    // This passes whether the backup was removed here or never existed.
    QVERIFY(QFile::remove(PathOf("mydata.backup")) || !QFile::exists(PathOf("mydata.backup")));
    QFile data(PathOf("mydata.data"));
    QVERIFY(data.open(QIODevice::ReadWrite));
    // Cutting 150 bytes off the end tears Bert's 300-byte body, while Anna stays whole.
    QVERIFY(data.resize(data.size() - 150));  // Bert's body is torn
    data.close();

    QString problem;
    // Yes to the backup question, then Salvage in the message that reports the missing backup,
    // then acceptance of the salvage report.
    script_.Then(ClickButton("btnYes"))
        .Then([&problem](QWidget* dialog) {
          auto* box = qobject_cast<QMessageBox*>(dialog);
          QVERIFY(box != nullptr);
          problem = box->text();
          auto* salvage = box->findChild<QPushButton*>("btnSalvage");
          QVERIFY(salvage != nullptr);
          salvage->click();
        })
        .Then(AcceptMessage());
    window_ = std::make_unique<TfrmMain>(ProgramDir());
    QVERIFY(script_.Done());
    // Salvaging lets the program go on instead of ending.
    QVERIFY(!window_->TerminationRequested());
    QCOMPARE(problem, "Backup file " + PathOf("mydata.backup") + " not found.");
    QCOMPARE(last_message_, "1 cards were salvaged from the damaged data file. The damaged file "
                            "is kept as " + PathOf("mydata.data.damaged") + ".");
    window_->show();
    // The torn card is dropped and only Anna is salvaged.
    QCOMPARE(ListedNames(), QStringList{"Anna"});
    Stop();
  }

  void answeringNoToTheBackupQuestionEndsTheProgram() {
    Start();
    Stop();
    QVERIFY(QFile::remove(PathOf("mydata.data")));
    // A snapshot of the settings file, so the test can show that ending the run wrote nothing to
    // it.
    const QByteArray settings_before = [this] {
      QFile file(PathOf("notavo.config"));
      file.open(QIODevice::ReadOnly);
      return file.readAll();
    }();
    script_.Then(ClickButton("btnNo"));
    window_ = std::make_unique<TfrmMain>(ProgramDir());
    QVERIFY(script_.Done());
    QVERIFY(window_->TerminationRequested());
    window_.reset();
    QFile settings(PathOf("notavo.config"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // The settings are byte for byte as before, and no new data file was created.
    QCOMPARE(settings.readAll(), settings_before);
    QVERIFY(!QFile::exists(PathOf("mydata.data")));
  }

  void newCardRulesForNames() {
    Start();
    AddCard("Bob");
    AddCard("bob");
    // Names that differ only in letter case are both accepted.
    QCOMPARE(ListedNames(), (QStringList{"Bob", "bob"}));
    AddCard("  Carl  ");
    // Spaces around the name are trimmed, and the new card becomes current.
    QCOMPARE(CurrentName(), QString("Carl"));
    QCOMPARE(window_->focusWidget(), window_->memText);
    QVERIFY(window_->btnRename->isEnabled());

    // A taken name and an empty one are refused; the dialog stays open.
    script_.Then(TypeName("Bob"))
        .Then(AcceptMessage())
        .Then(TypeName("   "))
        .Then(AcceptMessage())
        .Then(ClickButton("CancelBtn"));
    window_->btnNew->trigger();
    QVERIFY(script_.Done());
    // last_message_ holds the second refusal, the one for the blank name.
    QCOMPARE(last_message_, QString("You must type a Card Name."));
    QCOMPARE(ListedNames().size(), 3);
  }

  void newClearsTheSearchEvenWhenCancelled() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    // The search must be cleared by New even when New is cancelled.
    SetSearchText("ann");
    QCOMPARE(ListedNames(), QStringList{"Anna"});
    script_.Then(ClickButton("CancelBtn"));
    window_->btnNew->trigger();
    QVERIFY(window_->edtSearch->text().isEmpty());
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Bert"}));
  }

  void renameKeepsChangesAndCaseChangesNames() {
    Start();
    AddCard("Bob");
    AddCard("Carl");
    // The flag is cleared so that the rename alone must mark the cards as changed.
    window_->Persistence().CardsChanged = false;
    // Renaming to the card's own name still opens an edit and counts as a change.
    script_.Then(TypeName("Carl"));
    window_->btnRename->trigger();
    QCOMPARE(window_->Cards().State(), TDataSetState::dsEdit);
    QVERIFY(window_->HasUnsavedChanges());
    // A change of letter case alone is accepted for the card's own name.
    script_.Then(TypeName("CARL"));
    window_->btnRename->trigger();
    QCOMPARE(CurrentName(), QString("CARL"));
    // The list already shows the new name while the edit is still open.
    QVERIFY(ListedNames().contains("CARL"));  // the list shows the new name before the post
    // Another card's name is refused with a message, and the dialog is then cancelled.
    script_.Then(TypeName("Bob")).Then(AcceptMessage()).Then(ClickButton("CancelBtn"));
    window_->btnRename->trigger();
    QCOMPARE(
        last_message_,
        QString("A card with the name you specified already exists. Specify a different name."));
    // F2 is Rename wherever the focus is
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    script_.Then(TypeName("Dave"));
    // F2 is sent to the list, not to the body.
    QTest::keyClick(window_->gridNames, Qt::Key_F2);
    QVERIFY(script_.Done());
    // The posted rename replaces Carl in the sorted list.
    window_->Cards().Post();
    QCOMPARE(ListedNames(), (QStringList{"Bob", "Dave"}));
  }

  void deleteAnsweredYesAndNoAndUnderASearch() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    AddCard("Carl");
    // No keeps all three cards; the question names the current card, Carl, the last one added.
    script_.Then(ClickButton("cmdNo"));
    window_->btnDelete->trigger();
    QCOMPARE(ListedNames().size(), 3);
    QCOMPARE(window_->frmConfirm->lblConfirm->text(),
             QString("Are you sure you want to delete 'Carl'?"));
    // The search narrows the list to Bert, which makes Bert the card that Delete removes.
    SetSearchText("ert");
    script_.Then(ClickButton("cmdYes"));
    window_->btnDelete->trigger();
    // With the only listed card deleted, the list is empty and the card commands are disabled.
    QCOMPARE(ListedNames().size(), 0);
    QVERIFY(!window_->btnRename->isEnabled());
    QVERIFY(!window_->gridNames->isEnabled());
    window_->edtSearch->clear();
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Carl"}));
    // erasing the search enables the commands again
    QVERIFY(window_->btnRename->isEnabled());
    // a deletion is an unsaved change
    QVERIFY(window_->HasUnsavedChanges());
  }

  void historyAndDeletedCardsRestoreAsUnsavedChanges() {
    Start();
    // The first save stores "one", and the second stores the body after typing, so the history
    // holds the earlier version.
    AddCardWithBody("Alpha", "one");
    window_->btnSave->trigger();
    QTest::keyClicks(window_->memText, " two");
    window_->btnSave->trigger();
    script_.Then([](QWidget* dialog) {
      auto* versions = dialog->findChild<QTreeWidget*>("historyVersions");
      QVERIFY(versions != nullptr);
      // One earlier version, marked Edited, whose text is "one".
      QCOMPARE(versions->topLevelItemCount(), 1);
      QCOMPARE(versions->topLevelItem(0)->text(1), QString("Edited"));
      QCOMPARE(dialog->findChild<QPlainTextEdit*>("historyText")->toPlainText(), QString("one"));
      dialog->findChild<QPushButton*>("btnRestore")->click();
    });
    // Ctrl+H, wherever the focus is
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Ctrl+H is sent to the list, not to the body.
    QTest::keyClick(window_->gridNames, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(script_.Done());
    QCOMPARE(window_->memText->toPlainText(), QString("one"));
    QVERIFY(window_->HasUnsavedChanges());
    window_->btnSave->trigger();

    // The card is deleted and saved, so it appears in the deleted cards dialog.
    script_.Then(ClickButton("cmdYes"));
    window_->btnDelete->trigger();
    window_->btnSave->trigger();
    QCOMPARE(ListedNames(), QStringList());
    // A new card takes the name Alpha, so the restored one cannot keep it.
    AddCard("Alpha");
    script_.Then([](QWidget* dialog) {
      auto* cards = dialog->findChild<QTableView*>("deletedCards");
      QVERIFY(cards != nullptr);
      // Column 0 holds the name and column 2 the body.
      QCOMPARE(cards->model()->rowCount(), 1);
      QCOMPARE(cards->model()->index(0, 0).data().toString(), QString("Alpha"));
      QCOMPARE(cards->model()->index(0, 2).data().toString(), QString("one"));
      // Selected still once the window manager has given the dialog the
      // focus: only then can Enter restore at once.
      QVERIFY(QTest::qWaitForWindowActive(dialog));
      // A short wait, so a focus change that clears the selection would show before the check.
      QTest::qWait(50);
      QVERIFY(cards->selectionModel()->isRowSelected(0));
      dialog->findChild<QPushButton*>("btnRestore")->click();
    });
    window_->btnDeletedCards->trigger();
    QVERIFY(script_.Done());
    // The restored card gets " (restored)" added because the name is taken, and it becomes current
    // with its old body.
    QCOMPARE(ListedNames(), (QStringList{"Alpha", "Alpha (restored)"}));
    QCOMPARE(CurrentName(), QString("Alpha (restored)"));
    QCOMPARE(window_->memText->toPlainText(), QString("one"));
    QVERIFY(window_->HasUnsavedChanges());
  }

  // A recovery file that cannot be written must not interrupt typing with a
  // box every two seconds: the status bar says so once, until a write works.
  void aFailedRecoveryWriteIsNotedInTheStatusBar() {
    Start();
    AddCard("Anna");
    // A directory at the recovery file's path makes the recovery write fail.
    QVERIFY(QDir().mkdir(PathOf("mydata.data.unsaved")));
    QTest::keyClicks(window_->memText, "typed");
    // Called directly instead of waiting for the periodic write.
    window_->KeepUnsavedChanges();
    // No modal box may interrupt typing.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const QString note = window_->RecoveryFailureNote();
    QVERIFY(note.startsWith("Unsaved changes cannot be kept safe until you save: "));
    QCOMPARE(window_->statusBar()->currentMessage(), note);
    // Once the directory is removed, the next write works and the note clears.
    QVERIFY(QDir().rmdir(PathOf("mydata.data.unsaved")));
    QTest::keyClicks(window_->memText, " more");
    window_->KeepUnsavedChanges();
    QVERIFY(window_->RecoveryFailureNote().isEmpty());
    QVERIFY(window_->statusBar()->currentMessage().isEmpty());
  }

  void keysAndTheEditorWithNoVisibleCard() {
    Start();
    // With no card, F2 opens no dialog.
    QTest::keyClick(window_.get(), Qt::Key_F2);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTest::keyClicks(window_->memText, "typed");
    // The typed text is taken back; QTRY allows for that happening after the clicks.
    QTRY_VERIFY(window_->memText->toPlainText().isEmpty());
    // No edit is started without a card.
    QCOMPARE(window_->Cards().State(), TDataSetState::dsBrowse);
    // F3 moves the focus to the search box even with no card.
    QTest::keyClick(window_.get(), Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), window_->edtSearch);
  }

  void typingInTheBodyEditsTheCurrentCard() {
    Start();
    AddCard("Anna");
    // The flag is cleared so the typing alone must start the edit.
    window_->Persistence().CardsChanged = false;
    QTest::keyClicks(window_->memText, "Milk");
    QCOMPARE(window_->Cards().State(), TDataSetState::dsEdit);
    // Adding another card while Anna is being edited keeps the typed text.
    AddCard("Bert");
    window_->gridNames->selectRow(0);
    QCOMPARE(CurrentName(), QString("Anna"));
    QCOMPARE(window_->memText->toPlainText(), QString("Milk"));
    // The stored field holds the typed text, not only the editor.
    QCOMPARE(ToQString(window_->Cards().FieldByName(kCardText).AsString()), QString("Milk"));
  }

  void searchBarNarrowsTheListByNameOrContents() {
    Start();
    AddCard("Bob Smith");
    AddCard("Anna");
    QTest::keyClicks(window_->memText, "bob is a friend");
    AddCard("Bobby");
    // The match ignores case: "b" lists Bob Smith and Bobby, and Anna has no b in her name.
    SetSearchText("b");
    QCOMPARE(ListedNames(), (QStringList{"Bob Smith", "Bobby"}));
    SetSearchText("BOBB");
    QCOMPARE(ListedNames(), QStringList{"Bobby"});
    window_->comboSearch->setCurrentText("Card Contents");
    // changing Look In alone does not search again
    QCOMPARE(ListedNames(), QStringList{"Bobby"});
    SetSearchText("FRIEND");
    // The contents search finds Anna through her body, and she becomes current.
    QCOMPARE(ListedNames(), QStringList{"Anna"});
    QCOMPARE(CurrentName(), QString("Anna"));
    SetSearchText("nothing like it");
    // With no matching card, Delete is disabled.
    QVERIFY(!window_->btnDelete->isEnabled());
    window_->comboSearch->setCurrentText("Card Names");
    // "?" matches any one character, so every name matches.
    SetSearchText("?");
    QCOMPARE(ListedNames().size(), 3);
    // Quotes are characters, not filter syntax: no error, just no card.
    SetSearchText("O'Brien's");
    QVERIFY(ListedNames().isEmpty());
    window_->comboSearch->setCurrentText("Names and Contents");
    // Names and Contents lists Anna for her body as well as the two names with Bob.
    SetSearchText("BOB");
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Bob Smith", "Bobby"}));
    // A text with too many stars is refused in one sentence; the search
    // before stays, with its count.
    const QString count = window_->lblSearchCount->text();
    QString stars = "b";
    // "b" followed by 29 pairs of "*b" holds 29 stars, one over the limit of 28.
    for (int i = 0; i < 29; ++i) stars += "*b";
    script_.Then(AcceptMessage());
    SetSearchText(stars);
    QVERIFY(script_.Done());
    QCOMPARE(last_message_,
             QString("A search text can hold at most 28 stars (*) between its other characters."));
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Bob Smith", "Bobby"}));
    QCOMPARE(window_->lblSearchCount->text(), count);
  }

  // The search box finds what notavo-cli's list --search finds (the same
  // table of cases is held against both), and marks in the body what it found.
  void searchBoxFindsAndMarksTheSharedCases() {
    Start();
    // Card i is given the body of case i, so each case is checked against every card's text.
    const std::vector<SearchCase>& cases = SearchCases();
    for (size_t i = 0; i < cases.size(); ++i)
      AddCardWithBody(QString("Card %1").arg(i), QByteArray::fromStdString(cases[i].card_text));
    window_->comboSearch->setCurrentText("Card Contents");
    for (size_t i = 0; i < cases.size(); ++i) {
      const SearchCase& c = cases[i];
      const QString typed = ToQString(c.typed);
      // Clearing first makes each case's text a change even when two cases type the same text, so
      // SetSearchText sees its search.
      window_->edtSearch->clear();
      SetSearchText(typed);
      const QString card = QString("Card %1").arg(i);
      QStringList found;
      // The expected cards come from SearchPattern itself, applied to each body.
      const SearchPattern search(c.typed);
      for (size_t k = 0; k < cases.size(); ++k) {
        if (search.FoundIn(cases[k].card_text)) found << QString("Card %1").arg(k);
      }
      QStringList listed = ListedNames();
      listed.sort();
      found.sort();
      QCOMPARE(listed, found);
      // A first_hit with no value means the case's own card must not be found.
      QCOMPARE(found.contains(card), c.first_hit.has_value());
      if (!c.first_hit) continue;
      SelectCard(card);
      const QList<QTextEdit::ExtraSelection> marks = window_->memText->extraSelections();
      // An empty first_hit means the card is found but nothing is marked; otherwise the first mark
      // must select exactly that text.
      if (c.first_hit->empty()) {
        QVERIFY(marks.isEmpty());
      } else {
        QVERIFY2(!marks.isEmpty(), qPrintable(typed));
        QCOMPARE(marks.front().cursor.selectedText(), ToQString(*c.first_hit));
      }
    }
  }

  void fontColourAndSizeReachTheSettingsFile() {
    Start();
    // 0x000000FF shows as red text and is stored as "000000FF".
    window_->comboColor->SetColor(0x000000FF);
    window_->comboSize->setEditText("72");
    emit window_->comboSize->activated(0);
    window_->comboSize->setEditText("72");
    // The size change handler is called directly after the text is set to 72.
    window_->comboSizeChange();
    QCOMPARE(window_->memText->font().pointSize(), 72);
    QCOMPARE(window_->memText->palette().color(QPalette::Text), QColor(Qt::red));
    // Stop closes the window, which writes the settings read next.
    Stop();
    ProfileFile file(PathOf("notavo.config").toStdString());
    QCOMPARE(QString::fromStdString(file.ReadString("font", "color", "")), QString("000000FF"));
    QCOMPARE(file.ReadInteger("font", "size", 0), 72);
    Start();
    QCOMPARE(window_->comboSize->currentText(), QString("72"));
  }

  void splitterPositionsAreKeptInTheSettingsFile() {
    Start();
    // The room left for the two panes once the handle is taken out; the list is given 230 pixels
    // as the second pane.
    const int card_area = window_->cxSplitter1->width() - window_->cxSplitter1->handleWidth();
    window_->cxSplitter1->setSizes({card_area - 230, 230});
    // setSizes does not emit splitterMoved, so the signal is emitted by hand to reach the window's
    // handler.
    emit window_->cxSplitter1->splitterMoved(card_area - 230, 1);
    const int column = window_->cxSplitter2->height() - window_->cxSplitter2->handleWidth();
    window_->cxSplitter2->setSizes({60, column - 60});
    emit window_->cxSplitter2->splitterMoved(60, 1);
    Stop();
    ProfileFile file(PathOf("notavo.config").toStdString());
    QCOMPARE(file.ReadInteger("layout", "card_list_width", 0), 230);
    QCOMPARE(file.ReadInteger("layout", "search_strip_height", 0), 60);
    // Writing the layout keeps the keys it does not own, such as the font size of 10.
    QCOMPARE(file.ReadInteger("font", "size", 0), 10);  // the other keys stay
    Start();
    QCOMPARE(window_->cxSplitter1->sizes().value(1), 230);
    QCOMPARE(window_->cxSplitter2->sizes().value(0), 60);
  }

  // Typed and pasted text of several scripts, a combining mark and
  // characters beyond the basic plane stay exactly what they were: in the
  // list, the body, the stored bytes, after a save and in the printout.
  void textOfEveryScriptIsKept() {
    Start();
    const QString typed_name = QString::fromUtf8("Łódź Ωμέγα Пример 日本");
    const QString pasted_name = QString::fromUtf8(" 😀𝔘");
    script_.Then([&](QWidget* dialog) {
      auto* name_dialog = qobject_cast<TfrmName*>(dialog);
      QVERIFY(name_dialog != nullptr);
      // Each character is sent as its own key event, and the paste adds a leading space plus
      // characters beyond the basic plane.
      TypeText(name_dialog->edtNew, typed_name);
      QApplication::clipboard()->setText(pasted_name);
      QTest::keySequence(name_dialog->edtNew, QKeySequence::Paste);
      name_dialog->OKBtn->click();
    });
    window_->btnNew->trigger();
    QVERIFY(script_.Done());
    const QString name = typed_name + pasted_name;
    // The inner space from the paste stays in the name; only spaces around a name are trimmed.
    QCOMPARE(CurrentName(), name);

    const QString typed_body = QString::fromUtf8("Zürich café ✓ € 中文 ");
    // "e" with a combining acute is kept as two code points, not merged into one.
    const QString pasted_body = QString::fromUtf8("😀 e\u0301 ∀x∈ℝ");
    TypeText(window_->memText, typed_body);
    QApplication::clipboard()->setText(pasted_body);
    QTest::keySequence(window_->memText, QKeySequence::Paste);
    const QString body = typed_body + pasted_body;

    AddCard("Bert");
    // Bert sorts before the name that begins with a letter beyond ASCII.
    QCOMPARE(ListedNames(), QStringList({"Bert", name}));
    SelectCard(name);
    QCOMPARE(window_->memText->toPlainText(), body);
    // The stored bytes are the UTF-8 form of the body.
    QCOMPARE(StoredBodyOf(name), body.toUtf8());
    window_->btnSave->trigger();
    Stop();

    Start();
    SelectCard(name);
    QCOMPARE(CurrentName(), name);
    QCOMPARE(window_->memText->toPlainText(), body);
    const CardReport report = window_->CurrentCardReport();
    // At 300 the layout fits on a single page, whose first name line and first body line must
    // match exactly.
    const std::vector<ReportPage> pages = report.LayOut(300);
    QCOMPARE(pages.size(), size_t{1});
    QCOMPARE(pages[0].NameLines.at(0).Text, name);
    QCOMPARE(pages[0].BodyLines.at(0).Text, body);
  }

  // The name dialog counts characters, not the two halves of one beyond the
  // basic plane: 49 emoji fit, the 50th is refused, a longer paste is cut.
  void theNameDialogTakesFortyNineCharactersOfAnyKind() {
    TfrmName dialog;
    QString forty_nine;
    // 49 emoji are 98 UTF-16 units.
    for (int i = 0; i < 49; ++i) forty_nine += QString::fromUtf8("😀");
    dialog.edtNew->setText(forty_nine);
    QCOMPARE(dialog.edtNew->text(), forty_nine);
    // The cursor moves to the end, so the typed "x" would be appended.
    dialog.edtNew->end(false);
    QTest::keyClicks(dialog.edtNew, "x");
    QCOMPARE(dialog.edtNew->text(), forty_nine);
    dialog.edtNew->clear();
    // A paste of 51 emoji is cut to the first 49.
    QApplication::clipboard()->setText(forty_nine + QString::fromUtf8("😀😀"));
    QTest::keySequence(dialog.edtNew, QKeySequence::Paste);
    QCOMPARE(dialog.edtNew->text(), forty_nine);
  }

  void clipboardCommandsEditTheBody() {
    Start();
    AddCard("Anna");
    QTest::keyClicks(window_->memText, "hello world");
    window_->memText->selectAll();
    // dxBarButton1 copies the selection to the clipboard.
    window_->dxBarButton1->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("hello world"));
    // btnCut removes the selected text.
    window_->btnCut->trigger();
    QVERIFY(window_->memText->toPlainText().isEmpty());
    // dxBarLargeButton2 pastes, so two triggers give the text twice.
    window_->dxBarLargeButton2->trigger();
    window_->dxBarLargeButton2->trigger();
    QCOMPARE(window_->memText->toPlainText(), QString("hello worldhello world"));
  }

  void closeQuestionAnswers_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("saved_cards");
    // saved_cards is the number of records the data file holds afterwards: 0 when nothing was
    // saved, 1 when Yes saved Anna.
    QTest::newRow("No closes without saving") << "btnNo" << true << 0;
    QTest::newRow("Yes saves, then closes") << "btnYes" << true << 1;
    QTest::newRow("Cancel keeps the window") << "btnCancel" << false << 0;
  }
  void closeQuestionAnswers() {
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(int, saved_cards);
    Start();
    AddCard("Anna");
    QTest::keyClicks(window_->memText, "text");
    // The bytes stay alive in button until the step has clicked, since ClickButton keeps only the
    // pointer.
    const QByteArray button = answer.toLatin1();
    script_.Then(ClickButton(button.constData()));
    // close returns false when the question is cancelled, and the edit then stays open.
    QCOMPARE(window_->close(), closed);
    QVERIFY(script_.Done());
    if (!closed) QCOMPARE(window_->Cards().State(), TDataSetState::dsEdit);
    auto cards = CreateCardTable();
    // Quiet answers every question without a window, so the check load can never open a dialog or
    // end the run.
    struct Quiet : DataFileDialogs {
      BackupAnswer AskUseBackup(const BackupQuestion&) override { return BackupAnswer::kNo; }
      void ShowMessage(const std::string&) override {}
      void RequestTermination() override {}
    } dialogs;
    // The data file is loaded into a separate card table, independent of the window.
    DataFilePersistence reader(*cards, dialogs, PathOf("mydata.data").toStdString());
    QVERIFY(reader.LoadDataFile());
    QCOMPARE(cards->RecordCount(), saved_cards);
    // After Cancel the window is still open and is closed quietly here.
    if (!closed) Stop();
    window_.reset();
  }

  void savedCardsCloseWithoutAQuestion() {
    Start();
    AddCard("Anna");
    window_->btnSave->trigger();
    QVERIFY(!window_->HasUnsavedChanges());
    // No script step is queued, so close must return true without any dialog.
    QVERIFY(window_->close());
    window_.reset();
  }

  void closingWhileMaximisedKeepsTheNormalBounds() {
    Start();
    window_->showMaximized();
    QVERIFY(window_->close());
    window_.reset();
    ProfileFile file(PathOf("notavo.config").toStdString());
    QVERIFY(file.ReadBool("form", "maximized", false));
    // The normal width of 644 is saved, not the maximised size.
    QCOMPARE(file.ReadInteger("form", "width", 0), 644);
  }

  void aboutShowsTheVersionAndWhereTheCardsAre() {
    Start();
    QString data_file_shown;
    script_.Then([&data_file_shown](QWidget* dialog) {
      auto* about = qobject_cast<TfrmAbout*>(dialog);
      QVERIFY(about != nullptr);
      QCOMPARE(about->lblVersion->text(), QString("Torvane Notavo 3.23"));
      QVERIFY(!about->lblDescription->text().isEmpty());
      data_file_shown = about->lblDataFile->text();
      about->Button1->click();
    });
    window_->dxBarLargeButton8->trigger();
    QVERIFY(script_.Done());
    // The path shown is the full path of the data file.
    QCOMPARE(data_file_shown, "Your cards are stored in " + PathOf("mydata.data") + ".");
  }

  void lockKeysShowInTheStatusBar() {
    // LockCapsOnServer returns true only where it could set Caps Lock; otherwise the test below
    // checks the toggle by key.
    if (LockCapsOnServer(true)) {
      struct Unlock {
        // The destructor turns Caps Lock off again even when a QVERIFY returns early.
        ~Unlock() { LockCapsOnServer(false); }
      } unlock_when_done;
      // On X11 the panels show the keyboard as it is: from the start, and
      // after a change made while another window had the keyboard.
      Start();
      QVERIFY(window_->lblCaps->isEnabled());
      QVERIFY(LockCapsOnServer(false));
      // A WindowActivate event is sent by hand, standing for the window getting the keyboard back
      // after the change.
      QEvent activate(QEvent::WindowActivate);
      QApplication::sendEvent(window_.get(), &activate);
      QVERIFY(!window_->lblCaps->isEnabled());
      return;
    }
    // Where the platform cannot tell, each press toggles the panel.
    Start();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    const bool before = window_->lblCaps->isEnabled();
    QTest::keyClick(window_->windowHandle(), Qt::Key_CapsLock);
    // Each Caps Lock press flips the panel's enabled state.
    QCOMPARE(window_->lblCaps->isEnabled(), !before);
  }

  void dialogsShowExactlyTheirCaptions() {
    Start();
    // Without a caption from the server, the test is skipped.
    if (!CaptionOnServer(*window_)) QSKIP("only an X server shows the captions a user sees");
    QCOMPARE(*CaptionOnServer(*window_), QString("Torvane Notavo"));
    QStringList captions;
    script_.Then([&captions](QWidget* dialog) {
      // "?" stands in when the server gives no caption for the dialog.
      captions << CaptionOnServer(*dialog).value_or("?");
      dialog->findChild<QPushButton*>("CancelBtn")->click();
    });
    window_->btnNew->trigger();
    script_.Then([&captions](QWidget* dialog) {
      captions << CaptionOnServer(*dialog).value_or("?");
      qobject_cast<TfrmAbout*>(dialog)->Button1->click();
    });
    window_->dxBarLargeButton8->trigger();
    QVERIFY(script_.Done());
    QCOMPARE(captions, (QStringList{"Name", "About Torvane Notavo"}));
  }

  // Each command has a picture of its own from the icon theme (Breeze where
  // the desktop has none), and its whole caption at the default width.
  void everyCommandHasItsOwnPictureAndItsWholeCaption() {
    Start();
    QStringList pictures;
    for (QAction* action :
         {window_->btnSave, window_->btnPrint, window_->btnExportPdf, window_->btnNew,
          window_->btnDelete, window_->btnRename, window_->btnFind, window_->dxBarLargeButton2,
          window_->btnCut, window_->dxBarButton1, window_->btnHelp, window_->dxBarLargeButton8,
          window_->btnExit}) {
      QVERIFY2(!action->icon().name().isEmpty(), qPrintable(action->objectName()));
      pictures << action->icon().name();
    }
    // The set drops duplicates, so equal sizes mean each icon name is used once.
    QCOMPARE(QSet<QString>(pictures.begin(), pictures.end()).size(), pictures.size());
    for (QToolButton* button : window_->dxRibbon1->findChildren<QToolButton*>()) {
      // Buttons without an action or caption are skipped.
      if (button->defaultAction() == nullptr || button->text().isEmpty()) continue;
      QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
  }

  // The state shows on the button, and the window is never re-created.
  void stayOnTopTogglesTheSameWindow() {
    Start();
    window_->show();
    // A re-created native window would have a new id, so the id is compared after each toggle.
    const WId window = window_->winId();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // on_x11 is true when the server reports the keep-above state.
    const bool on_x11 = StaysAboveOnServer(*window_).has_value();
    window_->btnStayOnTop->click();
    QVERIFY(window_->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    QVERIFY(window_->btnStayOnTop->isChecked());
    // value_or(false) here, and value_or(true) below, make a missing answer fail the check.
    if (on_x11) QTRY_VERIFY(StaysAboveOnServer(*window_).value_or(false));
    QCOMPARE(window_->winId(), window);
    window_->btnStayOnTop->click();
    QVERIFY(!(window_->windowHandle()->flags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!window_->btnStayOnTop->isChecked());
    if (on_x11) QTRY_VERIFY(!StaysAboveOnServer(*window_).value_or(true));
    QCOMPARE(window_->winId(), window);
  }

  void printOpensAMaximisedPreviewOfTheSelectedCard() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    // The search leaves Anna as the only listed card, and she is the one printed.
    SetSearchText("ann");
    QString zoom_shown;
    script_.Then([&zoom_shown](QWidget* dialog) {
      auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
      QVERIFY(preview != nullptr);
      // the toolbar shows the zoom in effect
      if (auto* zoom = preview->findChild<QComboBox*>()) zoom_shown = zoom->currentText();
      // The dialog object still exists after reject, so its state can be read.
      preview->reject();
      QVERIFY(preview->windowState() & Qt::WindowMaximized);
      auto* view = preview->findChild<QPrintPreviewWidget*>();
      QVERIFY(view != nullptr);
      // The preview shows the one card on one page at a zoom factor of 1.5, and the zoom box shows
      // it as a text starting with "150".
      QCOMPARE(view->zoomFactor(), 1.5);
      QCOMPARE(view->pageCount(), 1);
    });
    window_->btnPrint->trigger();
    QVERIFY(script_.Done());
    QVERIFY2(zoom_shown.startsWith("150"), qPrintable(zoom_shown));
    QCOMPARE(window_->CurrentCardReport().Name(), QString("Anna"));

    // The export starts in the documents folder with the card's name.
    QString suggested;
    script_.Then([&suggested](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      QVERIFY(files != nullptr);
      // The preselected file name is the dialog's suggestion.
      suggested = files->selectedFiles().value(0);
      files->reject();
    });
    window_->btnExportPdf->trigger();
    QVERIFY(script_.Done());
    QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Falls back to the home folder when no documents folder exists.
    if (!documents.exists()) documents = QDir::home();
    QCOMPARE(suggested, documents.filePath("Anna.pdf"));
    // Writes the file directly, without the file dialog.
    window_->ExportPdf(PathOf("card.pdf"));
    QFile pdf(PathOf("card.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // title and creator, as Qt writes them: UTF-16 with its byte-order mark
    const auto utf16 = [](const QString& text) {
      // FE FF is followed by each character's high byte then its low byte: "A", 0x0041, becomes 00
      // 41.
      QByteArray raw("\xFE\xFF");
      for (const QChar c : text)
        raw.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
      return raw;
    };
    QVERIFY(bytes.contains("/Title (" + utf16("Anna") + ")"));
    QVERIFY(bytes.contains("/Creator (" + utf16("Torvane Notavo") + ")"));
  }
  void anErrorThatNoHandlerCatchesIsShownAndTheProgramGoesOn() {
    Start();
    AddCard("Anna");
    script_.Then(AcceptMessage());
    // The lambda throws inside the event loop, so only the application object can report the
    // error.
    QTimer::singleShot(0, [] { throw Exception("Nobody caught this"); });
    QTRY_VERIFY(script_.Done());
    // The shown text ends with a period added to the error's text.
    QCOMPARE(last_message_, QString("Nobody caught this."));
    QCOMPARE(ListedNames(), QStringList{"Anna"});
  }

  void aFailedSearchLeavesEveryCommandWorking() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    QTest::keyClicks(window_->memText, "hello");
    window_->btnSave->trigger();
    // A search text with too many stars is refused; every card stays shown.
    QString stars = "b";
    // 29 stars, one more than the limit of 28.
    for (int i = 0; i < 29; ++i) stars += "*b";
    script_.Then(AcceptMessage());
    SetSearchText(stars);
    QVERIFY(script_.Done());
    QVERIFY(!last_message_.isEmpty());
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Bert"}));

    SelectCard("Bert");
    // "!" is typed at the end of "hello", giving "hello!", which is then cut and pasted twice.
    window_->memText->moveCursor(QTextCursor::End);
    QTest::keyClicks(window_->memText, "!");
    window_->memText->selectAll();
    window_->btnCut->trigger();
    window_->dxBarLargeButton2->trigger();
    window_->dxBarLargeButton2->trigger();
    QCOMPARE(window_->Cards().State(), TDataSetState::dsEdit);
    QCOMPARE(window_->memText->toPlainText(), QString("hello!hello!"));
    SelectCard("Anna");
    // Selecting Anna posts Bert's edit, and the stored body matches what was pasted.
    QCOMPARE(StoredBodyOf("Bert"), QByteArray("hello!hello!"));
    QCOMPARE(window_->Cards().RecordCount(), 2);
  }

  void everyChangeOfTheBodyStartsAnEdit_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("body_after");
    // The card's body is "hello world" with "world" selected, after a save.
    QTest::newRow("context Cut") << QByteArray("edit-cut") << QByteArray("hello ");
    QTest::newRow("context Delete") << QByteArray("edit-delete") << QByteArray("hello ");
    QTest::newRow("context Paste") << QByteArray("edit-paste") << QByteArray("hello pasted");
    QTest::newRow("context Undo") << QByteArray("edit-undo") << QByteArray();
    QTest::newRow("Ctrl+K deletes to the line end") << QByteArray("ctrl+k") << QByteArray("hello ");
  }
  void everyChangeOfTheBodyStartsAnEdit() {
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, body_after);
    Start();
    AddCard("Anna");
    AddCard("Bert");
    QTest::keyClicks(window_->memText, "hello world");
    // After the save the table is browsing again, so any later change must start a new edit.
    window_->btnSave->trigger();  // posts; the editor keeps its undo steps
    QCOMPARE(window_->Cards().State(), TDataSetState::dsBrowse);
    QVERIFY(!window_->HasUnsavedChanges());
    QApplication::clipboard()->setText("pasted");
    window_->memText->moveCursor(QTextCursor::End);
    window_->memText->moveCursor(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
    if (command == "ctrl+k") {
      // The cursor goes to the start of "world" with no selection, so Ctrl+K deletes from there to
      // the line end.
      window_->memText->moveCursor(QTextCursor::StartOfWord);
      QTest::keyClick(window_->memText, Qt::Key_K, Qt::ControlModifier);
      if (window_->memText->toPlainText() == "hello world")
        QSKIP("this platform binds no key to deleting to the line end");
    } else if (command == "edit-undo") {
      // The cursor is moved to the end before Undo, which drops the selection.
      window_->memText->moveCursor(QTextCursor::End);
      TriggerContextCommand(command.constData());
    } else {
      TriggerContextCommand(command.constData());
    }
    QCOMPARE(window_->Cards().State(), TDataSetState::dsEdit);
    QVERIFY(window_->HasUnsavedChanges());
    SelectCard("Anna");
    // The stored body shows that the change was posted into the card.
    QCOMPARE(StoredBodyOf("Bert"), body_after);
  }

  void theHighlightStaysOnTheCurrentCardWhenTheListResorts() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    AddCard("Carl");
    SelectCard("Anna");
    script_.Then(TypeName("Zed"));
    window_->btnRename->trigger();
    QVERIFY(script_.Done());
    // the renamed card sorts under its new name before the edit is posted
    QCOMPARE(window_->Cards().State(), TDataSetState::dsEdit);
    // Zed sorts to the end while the rename is still unposted.
    QCOMPARE(ListedNames(), (QStringList{"Bert", "Carl", "Zed"}));
    QCOMPARE(HighlightedName(), QString("Zed"));
    SelectCard("Bert");  // posts the rename in the middle of the click
    QCOMPARE(CurrentName(), QString("Bert"));
    QCOMPARE(HighlightedName(), QString("Bert"));
    // a name that sorts elsewhere, posted by the click on its neighbour
    script_.Then(TypeName("Able"));
    window_->btnRename->trigger();
    SelectCard("Carl");
    // The click on Carl posts Able, which sorts to the top while Carl stays current.
    QCOMPARE(ListedNames(), (QStringList{"Able", "Carl", "Zed"}));
    QCOMPARE(CurrentName(), QString("Carl"));
    QCOMPARE(HighlightedName(), QString("Carl"));
    // an edit that makes the current card leave a contents search, posted by
    // a click further down the list
    for (const QString name : {"Able", "Carl", "Zed"}) {
      SelectCard(name);
      QTest::keyClicks(window_->memText, "milk");
    }
    window_->comboSearch->setCurrentText("Card Contents");
    SetSearchText("milk");
    SelectCard("Able");
    window_->memText->selectAll();
    // "tea" replaces Able's body, so Able leaves the search once the edit is posted.
    QTest::keyClicks(window_->memText, "tea");
    SelectCard("Zed");
    // The click on Zed posts Able's edit, and the list narrows to Carl and Zed.
    QCOMPARE(ListedNames(), (QStringList{"Carl", "Zed"}));
    QCOMPARE(CurrentName(), QString("Zed"));
    QCOMPARE(HighlightedName(), QString("Zed"));
    // keys in the list move the card and the highlight together
    QTest::keyClick(window_->gridNames, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCOMPARE(CurrentName(), QString("Carl"));
    QCOMPARE(HighlightedName(), QString("Carl"));
  }

  void focusStartsInTheBodyAndTabFollowsTheLayout() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    window_->btnSave->trigger();
    Stop();
    // A new start with saved cards.
    Start();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QCOMPARE(QApplication::focusWidget(), window_->memText);
    QTest::keyClick(window_->memText, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window_->gridNames);
    // Tab in the body moves the focus and inserts no tab character.
    QCOMPARE(window_->memText->toPlainText(), QString());
    const QString current = CurrentName();
    QTest::keyClick(window_->gridNames, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window_->edtSearch);
    QCoreApplication::processEvents();
    // Moving the focus into the list does not change the current card.
    QCOMPARE(CurrentName(), current);
  }

  void theStatusPanelsStayWhileAHintIsShown() {
    Start();
    // The hint replaces the status bar's message.
    window_->btnSave->showStatusText(window_.get());
    QVERIFY(window_->statusBar()->currentMessage().startsWith("Save"));
    for (QWidget* panel : std::initializer_list<QWidget*>{
             window_->lblCaps, window_->lblNum, window_->lblScroll, window_->btnStayOnTop})
      QVERIFY2(panel->isVisible(), qPrintable(panel->objectName()));
  }

  void lineBreaksOfABodyAreKept_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("expected");
    // "|" in typed stands for Enter.
    QTest::newRow("CR LF, typed break is CR LF")
        << QByteArray("one\r\ntwo\r\n") << QByteArray("x|y") << QByteArray("one\r\ntwo\r\nx\r\ny");
    QTest::newRow("LF stays LF") << QByteArray("one\ntwo") << QByteArray("|x")
                                 << QByteArray("one\ntwo\nx");
    QTest::newRow("mixed breaks stay as they were")
        << QByteArray("a\nb\r\nc\rd") << QByteArray("!") << QByteArray("a\nb\r\nc\rd!");
    QTest::newRow("no break yet: LF")
        << QByteArray("one") << QByteArray("|two") << QByteArray("one\ntwo");
    QTest::newRow("no-break space and tab kept")
        << QByteArray("a\u00A0b\tc\r\n") << QByteArray("d") << QByteArray("a\u00A0b\tc\r\nd");
  }
  void lineBreaksOfABodyAreKept() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, expected);
    Start();
    // The body is stored directly, so its exact bytes are what the editor loads.
    AddCardWithBody("Anna", body);
    AddCard("Bert");
    SelectCard("Anna");
    window_->memText->moveCursor(QTextCursor::End);
    const QList<QByteArray> pieces = typed.split('|');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      // Return is sent between the pieces.
      if (i > 0) QTest::keyClick(window_->memText, Qt::Key_Return);
      QTest::keyClicks(window_->memText, QString::fromLatin1(pieces[i]));
    }
    window_->btnSave->trigger();
    Stop();
    // Comparing after a restart reads the bytes that the save wrote.
    Start();
    QCOMPARE(StoredBodyOf("Anna"), expected);
  }
  void aProgramFolderBeyondAsciiIsShownAndOpenedAsNamed() {
    // A folder name with a character beyond ASCII.
    UseProgramFolder(QString::fromUtf8("jos\xc3\xa9"));
    Start();
    QVERIFY(QFile::exists(PathOf("mydata.data")));
    QFile help(PathOf("notavo.chm"));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    window_->btnHelp->trigger();
    QDesktopServices::unsetUrlHandler("file");
    // Help opens the help file beside the data, with its path exactly as named.
    QCOMPARE(catcher.opened.toLocalFile(), PathOf("notavo.chm"));
    // without its file, Help says what is missing
    QVERIFY(help.remove());
    // With the help file gone, Help shows a message naming the missing file.
    script_.Then(AcceptMessage());
    window_->btnHelp->trigger();
    QVERIFY(script_.Done());
    QCOMPARE(last_message_, "The help file " + PathOf("notavo.chm") + " was not found.");
    // ... unless the manual ships beside the program
    const QString manual = QDir(QCoreApplication::applicationDirPath()).filePath("manual.html");
    QFile shipped(manual);
    QVERIFY(shipped.open(QIODevice::WriteOnly));
    shipped.close();
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    window_->btnHelp->trigger();
    QDesktopServices::unsetUrlHandler("file");
    // The file is removed before the comparison, so it never stays behind in the program's folder.
    QVERIFY(shipped.remove());
    QCOMPARE(catcher.opened.toLocalFile(), manual);
    Stop();

    QFile data(PathOf("mydata.data"));
    QVERIFY(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The data file is damaged again for the start that follows.
    data.write("damaged");
    data.close();
    QString question;
    script_
        .Then([&question](QWidget* dialog) {
          auto* ask = qobject_cast<TfrmDlgYesNo*>(dialog);
          QVERIFY(ask != nullptr);
          question = ask->Label1->text() + "|" + ask->Label2->text();
          ask->btnYes->click();
        })
        .Then(ClickButton("btnClose"))
        .Then(AcceptMessage());
    window_ = std::make_unique<TfrmMain>(ProgramDir());
    QVERIFY(script_.Done());
    QCOMPARE(question, "Cannot load data file " + PathOf("mydata.data") +
                           ". It appears to be corrput.|Would you like to use the backup file " +
                           PathOf("mydata.backup") + "?");
    // no backup: the way to recover the damaged file's cards is named
    QCOMPARE(last_message_, "Backup file " + PathOf("mydata.backup") +
                                " not found. The program will now close. The cards that " +
                                PathOf("mydata.data") +
                                " still holds can be recovered with \"notavo-cli salvage\".");
    window_.reset();
  }

  void anExportThatCannotBeWrittenSaysSo() {
    Start();
    AddCard("Anna");
    script_.Then(AcceptMessage());
    // A path whose folder does not exist, so the write fails.
    window_->ExportPdf(PathOf("no such folder/Anna.pdf"));
    QVERIFY(script_.Done());
    QVERIFY2(
        last_message_.startsWith("Cannot export to " + PathOf("no such folder/Anna.pdf") + ". "),
        qPrintable(last_message_));
    // A failed export leaves no file behind.
    QVERIFY(!QFile::exists(PathOf("no such folder/Anna.pdf")));
  }
  void standardKeysRunTheirCommands_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("dialog");  // the modal window the command opens, or "" for none
    QTest::newRow("New") << QKeySequence(QKeySequence::New) << "frmName";
    QTest::newRow("Print") << QKeySequence(QKeySequence::Print) << "reportPreview";
    // Ctrl+Q asks the close question, and rejecting that question keeps the window open.
    QTest::newRow("Quit asks to save") << QKeySequence("Ctrl+Q") << "frmClose";
    QTest::newRow("Save") << QKeySequence(QKeySequence::Save) << "";
    QTest::newRow("Find") << QKeySequence(QKeySequence::Find) << "";
  }
  void standardKeysRunTheirCommands() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, dialog);
    Start();
    AddCard("Anna");
    // The search text "an" lets the Find row check that it is selected.
    SetSearchText("an");
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    window_->memText->setFocus();
    QString opened;
    // A step is queued only when a dialog is expected.
    if (!dialog.isEmpty()) {
      script_.Then([&opened](QWidget* modal) {
        opened = modal->objectName();
        if (auto* preview = qobject_cast<QDialog*>(modal)) preview->reject();
      });
    }
    // Sent to the window's handle, as the platform would deliver keys.
    QTest::keySequence(window_->windowHandle(), keys);
    // With no step queued, Done is already true and the wait ends at once.
    QTRY_VERIFY(script_.Done());
    QCOMPARE(opened, dialog);
    if (QTest::currentDataTag() == QString("Save")) QVERIFY(!window_->HasUnsavedChanges());
    if (QTest::currentDataTag() == QString("Find")) {
      QCOMPARE(QApplication::focusWidget(), window_->edtSearch);
      QCOMPARE(window_->edtSearch->selectedText(), QString("an"));
    }
    QVERIFY(window_->isVisible());
  }

  void keysShowInHintsAndExitEndsTheMenu() {
    Start();
    QCOMPARE(window_->btnSave->toolTip(),
             "Save (" + QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText) + ")");
    QCOMPARE(window_->btnRename->toolTip(), QString("Rename (F2)"));
    // The Delete key's native name may differ, so only the start of the hint is checked.
    QVERIFY(window_->btnDelete->toolTip().startsWith("Delete (Del"));
    QCOMPARE(window_->dxRibbon1->ApplicationMenu()->actions().last(), window_->btnExit);
  }

  void theDeleteKeyInTheListDeletesWithItsQuestion() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    SelectCard("Bert");
    script_.Then(ClickButton("cmdYes"));
    // The Delete key in the list asks the same question as the Delete command.
    QTest::keyClick(window_->gridNames, Qt::Key_Delete);
    QTRY_VERIFY(script_.Done());
    QCOMPARE(ListedNames(), QStringList{"Anna"});
    // in the body the key deletes a character, not the card
    window_->memText->setFocus();
    QTest::keyClicks(window_->memText, "ab");
    QTest::keyClick(window_->memText, Qt::Key_Left);
    // In the body, Delete removes the character after the cursor: from "ab" with the cursor
    // between the letters, "a" remains.
    QTest::keyClick(window_->memText, Qt::Key_Delete);
    QCOMPARE(window_->memText->toPlainText(), QString("a"));
    QCOMPARE(ListedNames(), QStringList{"Anna"});
  }

  void theSearchBoxKeysAndCount() {
    Start();
    for (const char* name : {"Anna", "Bert", "Hanna", "Carl"}) AddCard(name);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Find moves the focus to the search box.
    window_->btnFind->trigger();
    TypeInSearchBox("nn");
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Hanna"}));
    // The count gives the matching cards out of all cards: 2 of 4.
    QCOMPARE(window_->lblSearchCount->text(), QString("2 of 4 cards"));
    // Down goes to the list on the current match; Up from its first row comes back
    QTest::keyClick(window_->edtSearch, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), window_->gridNames);
    QTest::keyClick(window_->gridNames, Qt::Key_Down);
    QCoreApplication::processEvents();
    QCOMPARE(CurrentName(), QString("Hanna"));
    // Up from the second row goes to the first row and stays in the list.
    QTest::keyClick(window_->gridNames, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), window_->gridNames);
    // Up from the first row returns the focus to the search box.
    QTest::keyClick(window_->gridNames, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), window_->edtSearch);
    // Enter in the search box moves the focus to the list.
    QTest::keyClick(window_->edtSearch, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), window_->gridNames);
    // Escape clears the search and keeps the current card
    SelectCard("Hanna");
    window_->edtSearch->setFocus();
    QTest::keyClick(window_->edtSearch, Qt::Key_Escape);
    QVERIFY(window_->edtSearch->text().isEmpty());
    QCOMPARE(ListedNames().size(), 4);
    QCOMPARE(CurrentName(), QString("Hanna"));
    // With no search, the count label is empty.
    QVERIFY(window_->lblSearchCount->text().isEmpty());
    TypeInSearchBox("zz");
    QCOMPARE(window_->lblSearchCount->text(), QString("No card matches"));
    QVERIFY(window_->edtSearch->isClearButtonEnabled());
  }
  void keysThatComeTogetherRunOneSearch() {
    Start();
    for (const char* name : {"Anna", "Bert", "Hanna"}) AddCard(name);
    const qsizetype searches = searches_->count();
    // Typing "hanna" starts no search while the keys are arriving.
    QTest::keyClicks(window_->edtSearch, "hanna");
    QCOMPARE(searches_->count(), searches);
    // The one search comes after the keys, so QTRY waits for it.
    QTRY_COMPARE(ListedNames(), QStringList{"Hanna"});
    QCOMPARE(searches_->count(), searches + 1);
    QCOMPARE(window_->lblSearchCount->text(), QString("1 of 3 cards"));
    QCOMPARE(CurrentName(), QString("Hanna"));
    QVERIFY(window_->btnDelete->isEnabled());
    // Erasing takes effect at once, and a search still waiting is dropped.
    QTest::keyClicks(window_->edtSearch, "zz");
    window_->edtSearch->clear();
    QCOMPARE(ListedNames().size(), 3);
    QCOMPARE(searches_->count(), searches + 2);
    // After the events have run, the dropped search has not been added.
    QCoreApplication::processEvents();
    QCOMPARE(searches_->count(), searches + 2);
    QVERIFY(window_->lblSearchCount->text().isEmpty());
  }

  void searchHitsFollowTheSearchMatching_data() {
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<QString>("text");
    // Pairs of start and length in UTF-16 units.
    QTest::addColumn<QList<qsizetype>>("starts_and_lengths");
    QTest::newRow("letter case of any script") << "Anna and HANNA, ЖЖ жж"
                                               << "nn" << QList<qsizetype>{1, 2, 11, 2};
    QTest::newRow("hits do not overlap") << "aaaa"
                                         << "aa" << QList<qsizetype>{0, 2, 2, 2};
    QTest::newRow("accented letters fold too")
        << QString::fromUtf8("\xc3\x84pfel \xc3\xa4") << QString::fromUtf8("\xc3\xa4")
        << QList<qsizetype>{0, 1, 6, 1};
    QTest::newRow("a combining accent is part of its letter")
        << QString::fromUtf8("Cafe\u0301 cafe") << QString::fromUtf8("CAFÉ")
        << QList<qsizetype>{0, 5};
    QTest::newRow("characters beyond the basic plane")
        << QString::fromUtf8("a😀b😀") << QString::fromUtf8("?b") << QList<qsizetype>{1, 3};
    QTest::newRow("a pattern marks what it matched") << "Milk, mark"
                                                     << "m*k" << QList<qsizetype>{0, 4, 6, 4};
  }
  void searchHitsFollowTheSearchMatching() {
    QFETCH(QString, haystack);
    QFETCH(QString, text);
    QFETCH(QList<qsizetype>, starts_and_lengths);
    const SearchPattern search(FromQString(text));
    QList<qsizetype> found;
    for (const SearchHit& hit : FindSearchHits(haystack, &search)) found << hit.start << hit.length;
    QCOMPARE(found, starts_and_lengths);
    // A null pattern gives no hits.
    QVERIFY(FindSearchHits(haystack, nullptr).empty());
  }

  void hitsAreMarkedInTheBodyForAContentsSearch() {
    Start();
    // 200 line breaks put the text below the editor's first view, so scrolling to the first hit
    // can be seen.
    AddCardWithBody("Anna", QByteArray(200, '\n') + "milk and more MILK");
    AddCard("Bert");
    window_->comboSearch->setCurrentText("Card Contents");
    SetSearchText("milk");
    QCOMPARE(CurrentName(), QString("Anna"));
    // Two hits, "milk" and "MILK", whatever their case.
    QCOMPARE(window_->memText->extraSelections().size(), 2);
    QCOMPARE(window_->memText->extraSelections()[0].cursor.selectedText(), QString("milk"));
    // the first hit is brought into view
    QVERIFY(window_->memText->verticalScrollBar()->value() > 0);
    // typing keeps the marks where the text is
    window_->memText->moveCursor(QTextCursor::End);
    QTest::keyClicks(window_->memText, " milk");
    // The typed " milk" adds a third mark.
    QTRY_COMPARE(window_->memText->extraSelections().size(), 3);
    QCOMPARE(window_->Cards().State(), TDataSetState::dsEdit);
    // a pattern marks what it matched; a names search marks nothing here,
    // a search of both marks here too
    SetSearchText("m*k");
    QCOMPARE(window_->memText->extraSelections().size(), 3);
    // The second match runs from the "m" of "more" to the "k" of "MILK".
    QCOMPARE(window_->memText->extraSelections()[1].cursor.selectedText(), QString("more MILK"));
    window_->comboSearch->setCurrentText("Card Names");
    SetSearchText("an");
    // A names search leaves the body unmarked.
    QVERIFY(window_->memText->extraSelections().isEmpty());
    window_->comboSearch->setCurrentText("Names and Contents");
    SetSearchText("MIL");
    // "MIL" matches all three occurrences in the body.
    QCOMPARE(window_->memText->extraSelections().size(), 3);
    window_->edtSearch->clear();
    // Clearing the search removes every mark.
    QVERIFY(window_->memText->extraSelections().isEmpty());
  }
};

}  // namespace notavo::testing

// The program's own application object, so that the tests see errors as
// the program shows them.
int main(int argc, char** argv) {
  // NotavoApplication takes the place of QApplication, so unhandled errors are shown as the
  // program shows them.
  notavo::NotavoApplication application(argc, argv);
  notavo::testing::MainWindowTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
