#pragma once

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
#include "storage/data_file_lock.h"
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
#include "window_probe.h"

#include <functional>
#include <vector>

namespace notavo::testing {

// Drives the real window in a temporary program folder.
class WindowTest : public QObject {
  Q_OBJECT

 protected:
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<TfrmMain> window_;
  WindowProbe probe() { return WindowProbe(*window_); }
  const MainWindowUi& ui() { return probe().Widgets(); }
  std::unique_ptr<QSignalSpy> searches_;  // the window's SearchDone
  DialogScript script_;
  QString last_message_;

  QString program_folder_;

  std::string ProgramDir() const { return QFile::encodeName(program_folder_).toStdString() + "/"; }
  QString PathOf(const QString& name) const { return QDir(program_folder_).filePath(name); }
  void UseProgramFolder(const QString& name) {
    QVERIFY(QDir(folder_->path()).mkdir(name));
    program_folder_ = folder_->filePath(name);
  }

  // Shows the window and waits until its start-up has read the data file
  // and asked its questions.
  void Start() {
    window_ = std::make_unique<TfrmMain>(ProgramDir());
    searches_ = std::make_unique<QSignalSpy>(window_.get(), &TfrmMain::SearchDone);
    QSignalSpy opened(window_.get(), &TfrmMain::CardsOpened);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 20000);
  }

  // Puts the text into the search box as a paste would, and waits for the
  // search it starts.
  void SetSearchText(const QString& text) {
    const qsizetype searches = searches_->count();
    ui().edtSearch->setText(text);
    QTRY_COMPARE(searches_->count(), searches + 1);
  }
  // Types the keys into the search box, and waits for the one search they start.
  void TypeInSearchBox(const char* keys) {
    const qsizetype searches = searches_->count();
    QTest::keyClicks(ui().edtSearch, keys);
    QTRY_COMPARE(searches_->count(), searches + 1);
  }

  // Closes the window without asking anything, as when the test ends.
  void Stop() {
    if (!window_) return;
    probe().WaitForTheSave();
    probe().Persistence().CardsChanged = false;
    probe().Cards().Cancel();
    window_->close();
    window_.reset();
  }

  QStringList ListedNames() {
    QStringList names;
    auto* model = ui().gridNames->model();
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->index(row, 0).data().toString();
    return names;
  }

  // Save, as the toolbar button runs it, and the file written.
  void Save() {
    ui().btnSave->trigger();
    probe().WaitForTheSave();
  }

  QString CurrentName() { return ToQString(probe().Commands().CurrentName()); }

  // Types text as a keyboard of its script does: one key event per
  // character, carrying the character (QTest::keyClicks knows Latin-1 only).
  static void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
      const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                          Qt::NoModifier);
      i += length;
    }
  }

  // Types a name into the name dialog and presses OK.
  DialogScript::Step TypeName(const QString& name) {
    return [name](QWidget* dialog) {
      auto* name_dialog = qobject_cast<TfrmName*>(dialog);
      QVERIFY(name_dialog != nullptr);
      name_dialog->edtNew->setText(name);
      name_dialog->OKBtn->click();
    };
  }
  DialogScript::Step ClickButton(const char* object_name) {
    return [object_name](QWidget* dialog) {
      auto* button = dialog->findChild<QPushButton*>(object_name);
      QVERIFY2(button != nullptr, object_name);
      button->click();
    };
  }
  DialogScript::Step AcceptMessage() {
    return [this](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      QVERIFY(box != nullptr);
      last_message_ = box->text();
      box->accept();
    };
  }

  // Writes over the data file, as a disk fault or another program might.
  void DamageDataFile(const QByteArray& content) {
    QFile data(PathOf("mydata.data"));
    QVERIFY(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
    data.write(content);
  }

  void AddCard(const QString& name) {
    script_.Then(TypeName(name));
    ui().btnNew->trigger();
    QVERIFY(script_.Done());
  }

  // Adds a card whose body is stored as given, bypassing the editor.
  void AddCardWithBody(const QString& name, const QByteArray& body) {
    AddCard(name);
    probe().Cards().Edit();
    probe().Cards().FieldByName(kCardText).SetAsString(body.toStdString());
    probe().Cards().Post();
  }

  QByteArray StoredBodyOf(const QString& name) {
    const QString current = CurrentName();
    SelectCard(name);
    const QByteArray body =
        QByteArray::fromStdString(probe().Cards().FieldByName(kCardText).AsString());
    SelectCard(current);
    return body;
  }

  // Clicks the card's row in the list, as the user would.
  void SelectCard(const QString& name) {
    const int row = static_cast<int>(ListedNames().indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name));
    QTableView* list = ui().gridNames;
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    // A hand never holds still between press and release.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseMove(list->viewport(), cell.center() + QPoint(1, 1));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell.center() + QPoint(1, 1));
    QCoreApplication::processEvents();
  }

  QString HighlightedName() {
    const QModelIndexList rows = ui().gridNames->selectionModel()->selectedRows();
    if (rows.size() != 1) return QString("%1 rows selected").arg(rows.size());
    if (ui().gridNames->currentIndex().row() != rows[0].row()) return "focus apart";
    return rows[0].data().toString();
  }

  // The action of the body editor's right-click menu with this name
  // ("edit-cut", "edit-delete", "edit-undo", ...).
  void TriggerContextCommand(const char* name) {
    std::unique_ptr<QMenu> menu(ui().memText->createStandardContextMenu());
    auto* action = menu->findChild<QAction*>(name);
    QVERIFY2(action != nullptr, name);
    QVERIFY2(action->isEnabled(), name);
    action->trigger();
  }

 private slots:
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    program_folder_ = folder_->path();
    last_message_.clear();
    script_.Clear();
  }
  void cleanup() {
    Stop();
    folder_.reset();
  }
};

// The window test classes, run one after the other by the one test program.
std::vector<std::function<std::unique_ptr<QObject>()>>& WindowTestClasses();

// Declared once beside each test class, at namespace scope.
template <typename Tests>
struct RegisterWindowTests {
  RegisterWindowTests() {
    WindowTestClasses().push_back([] { return std::make_unique<Tests>(); });
  }
};

}  // namespace notavo::testing
