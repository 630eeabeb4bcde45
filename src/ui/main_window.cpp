#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "cards/card_table.h"
#include "cards/profile_file.h"
#include "cards/version_restore.h"
#include "print/card_report.h"
#include "query/query_errors.h"
#include "storage/data_file_persistence.h"
#include "storage/file_helpers.h"
#include "table/errors.h"
#include "ui/about_dialog.h"
#include "ui/backup_question_dialog.h"
#include "ui/card_body_editor.h"
#include "ui/card_list_model.h"
#include "ui/close_dialog.h"
#include "ui/color_box.h"
#include "ui/confirm_dialog.h"
#include "ui/history_dialogs.h"
#include "ui/history_reading.h"
#include "ui/hit_name_delegate.h"
#include "ui/lock_keys.h"
#include "ui/message_box.h"
#include "ui/name_dialog.h"
#include "ui/ribbon.h"
#include "ui/text_edge.h"
#include "ui/window_dialogs.h"

namespace notavo {

namespace {

// How often unsaved changes are written to the recovery file, at most: the
// typing that a crash can take away.
constexpr std::chrono::milliseconds kRecoveryInterval{2000};

// The manual: beside the program in a build, under share/doc when installed.
QString ShippedManual() {
  const QDir program(QCoreApplication::applicationDirPath());
  for (const QString& candidate : {program.filePath("manual.html"),
                                   program.filePath("../share/doc/torvane-notavo/manual.html")}) {
    if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
  }
  return {};
}

}  // namespace

// Keeps the card list in step with the table: reloads it when cards or the
// search changed, and focuses the current card.
class TfrmMain::GridLink : public TDataLink {
 public:
  explicit GridLink(TfrmMain& window) : window_(window) {}

 protected:
  void ActiveChanged() override { window_.SyncGridWithTable(); }
  void DataSetChanged() override {
    window_.SyncGridWithTable();
    window_.ShowUnsavedChanges();
  }
  void DataSetScrolled(int) override { window_.SyncGridWithTable(); }
  void EditingChanged() override { window_.ShowUnsavedChanges(); }

 private:
  TfrmMain& window_;
};

template <typename Handler>
void TfrmMain::Guarded(Handler handler) {
  try {
    handler();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ShowError(this, ToQString(error.what()));
  }
}

TfrmMain::TfrmMain(std::string program_dir, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(std::make_unique<WindowDialogs>(*this)),
      session_(std::make_unique<CardFileSession>(std::move(program_dir), *dialogs_)),
      zebCards(session_->Cards()),
      DataSource1(&zebCards) {
  SetupUi(*this, DataSource1, zebCards);
  search_timer_ = new QTimer(this);
  search_timer_->setSingleShot(true);
  search_timer_->setInterval(0);
  ConnectHandlers();
  QApplication::instance()->installEventFilter(this);

  frmName = new TfrmName(this);
  frmName->SetNameExists(
      [this](const QString& name) { return Commands().CardNameExists(FromQString(name)); });
  frmConfirm = new TfrmConfirm(this);
  frmClose = new TfrmClose(this);
  frmDlgYesNo = &dialogs_->Question();
  frmAbout = new TfrmAbout(this);

  grid_link_ = std::make_unique<GridLink>(*this);
  grid_link_->SetDataSource(&DataSource1);
  Guarded([this] { FormCreate(); });
  // Typing at start goes into the card body, never into the font box.
  memText->setFocus();
  RefreshLockKeys();

  connect(memText->document(), &QTextDocument::contentsChanged, this,
          [this] { typed_since_recovery_ = true; });
  recovery_timer_ = new QTimer(this);
  recovery_timer_->setInterval(kRecoveryInterval);
  connect(recovery_timer_, &QTimer::timeout, this, [this] {
    if (typed_since_recovery_ || session_->RecoveryFileOutOfDate()) KeepUnsavedChanges();
  });
  recovery_timer_->start();
}

void TfrmMain::KeepUnsavedChanges() {
  try {
    typed_since_recovery_ = false;
    memText->FlushEdit();
    session_->WriteRecoveryFile();
    if (!recovery_failure_.isEmpty()) {
      recovery_failure_.clear();
      statusBar()->clearMessage();
    }
  } catch (const std::exception& error) {
    // Said once, not every two seconds: the next write that works clears it.
    if (!recovery_failure_.isEmpty()) return;
    recovery_failure_ = tr("Unsaved changes cannot be kept safe until you save: %1")
                            .arg(ErrorText(ToQString(error.what())).replace('\n', ' '));
    statusBar()->showMessage(recovery_failure_);
  }
}

void TfrmMain::EndKeepingUnsavedChanges() {
  recovery_timer_->stop();
  if (!TerminationRequested()) {
    KeepUnsavedChanges();
    try {
      session_->WriteSettings(CurrentSettings());
    } catch (const std::exception&) {
      // Nobody is left to tell; the settings are written at the next close.
    }
  }
  QCoreApplication::exit(0);
}

TfrmMain::~TfrmMain() = default;

// ---------------------------------------------------------------- handlers

void TfrmMain::ConnectHandlers() {
  const std::pair<QAction*, void (TfrmMain::*)()> commands[] = {
      {btnSave, &TfrmMain::btnSaveClick},
      {btnPrint, &TfrmMain::btnPrintClick},
      {btnExportPdf, &TfrmMain::btnExportPdfClick},
      {btnNew, &TfrmMain::btnNewClick},
      {btnDelete, &TfrmMain::btnDeleteClick},
      {btnRename, &TfrmMain::btnRenameClick},
      {btnFind, &TfrmMain::btnFindClick},
      {btnHistory, &TfrmMain::btnHistoryClick},
      {btnDeletedCards, &TfrmMain::btnDeletedCardsClick},
      {btnHelp, &TfrmMain::btnHelpClick},
      {dxBarLargeButton8, &TfrmMain::dxBarLargeButton8Click}};
  for (const auto& [action, handler] : commands) {
    connect(action, &QAction::triggered, this,
            [this, handler = handler] { Guarded([this, handler] { (this->*handler)(); }); });
  }
  for (QSplitter* splitter : {cxSplitter1, cxSplitter2}) {
    connect(splitter, &QSplitter::splitterMoved, this, &TfrmMain::SplitterMoved);
  }
  // The close sequence, with its question, as the title bar's close box runs it.
  connect(btnExit, &QAction::triggered, this, &QWidget::close);
  connect(comboFont, &QFontComboBox::currentFontChanged, this,
          [this] { Guarded([this] { comboFontChange(); }); });
  connect(comboFont->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { Guarded([this] { comboFontChange(); }); });
  connect(comboColor, &ColorBox::ColorChanged, this,
          [this] { Guarded([this] { comboColorChange(); }); });
  connect(comboSize, qOverload<int>(&QComboBox::activated), this,
          [this] { Guarded([this] { comboSizeChange(); }); });
  connect(comboSize->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { Guarded([this] { comboSizeChange(); }); });
  connect(edtSearch, &QLineEdit::textChanged, this, &TfrmMain::SearchTextChanged);
  connect(search_timer_, &QTimer::timeout, this, &TfrmMain::RunSearch);
  connect(gridNames->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { Guarded([this] { GridSelectionChanged(); }); });
  connect(btnStayOnTop, &QPushButton::clicked, this,
          [this] { Guarded([this] { btnStayOnTopClick(); }); });
  connect(dxBarLargeButton2, &QAction::triggered, memText, &CardBodyEditor::PasteFromClipboard);
  connect(btnCut, &QAction::triggered, memText, &CardBodyEditor::CutToClipboard);
  connect(dxBarButton1, &QAction::triggered, memText, &QPlainTextEdit::copy);
  memText->SetEditingQuestion([this](bool& allow) { memTextEditing(allow); });
  memText->SetErrorReport([this](const QString& message) { ShowError(this, message); });
}

// ---------------------------------------------------------------- keyboard state

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == edtSearch || watched == gridNames)) {
    bool handled = false;
    Guarded([&] { handled = SearchKeyPressed(watched, *static_cast<QKeyEvent*>(event)); });
    if (handled) return true;
  }
  // Each press reaches its window once; the widgets it then passes through
  // are not counted again.
  if (watched->isWindowType()) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) FitOnceFramed();
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
        LockKeyPressed(key, type == QEvent::KeyPress);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!splitters_placed_) ApplySplitterSizes();
}

void TfrmMain::ApplySplitterSizes() {
  splitters_placed_ = true;
  const QList<int> card_area = cxSplitter1->sizes();
  const int card_area_width = card_area.value(0) + card_area.value(1);
  if (settings_.CardListWidth > 0 && card_area_width > settings_.CardListWidth) {
    cxSplitter1->setSizes({card_area_width - settings_.CardListWidth, settings_.CardListWidth});
  }
  const QList<int> column = cxSplitter2->sizes();
  const int column_height = column.value(0) + column.value(1);
  if (settings_.SearchStripHeight > 0 && column_height > settings_.SearchStripHeight) {
    cxSplitter2->setSizes(
        {settings_.SearchStripHeight, column_height - settings_.SearchStripHeight});
  }
}

void TfrmMain::SplitterMoved() {
  settings_.CardListWidth = cxSplitter1->sizes().value(1);
  settings_.SearchStripHeight = cxSplitter2->sizes().value(0);
}

bool TfrmMain::event(QEvent* event) {
  // The lock keys may have changed while another window had the keyboard.
  if (event->type() == QEvent::WindowActivate) RefreshLockKeys();
  return QMainWindow::event(event);
}

void TfrmMain::RefreshLockKeys() {
  if (const std::optional<LockKeyStates> states = QueryLockKeys()) ShowLockKeys(*states);
}

void TfrmMain::LockKeyPressed(int key, bool pressed) {
  if (const std::optional<LockKeyStates> states = QueryLockKeys()) {
    ShowLockKeys(*states);
    return;
  }
  // Where the platform cannot tell, each press toggles what is shown.
  if (!pressed) return;
  QLabel* panel = key == Qt::Key_CapsLock ? lblCaps : key == Qt::Key_NumLock ? lblNum : lblScroll;
  panel->setEnabled(!panel->isEnabled());
}

void TfrmMain::ShowLockKeys(const LockKeyStates& states) {
  lblCaps->setEnabled(states.CapsLock);
  lblNum->setEnabled(states.NumLock);
  lblScroll->setEnabled(states.ScrollLock);
}

}  // namespace notavo

namespace notavo {

// ---------------------------------------------------------------- start-up and settings

void TfrmMain::FormCreate() {
  ApplySettings(session_->ReadSettingsAtStart());
  session_->OpenDataFile(CurrentSettings());
  if (!TerminationRequested()) OfferRecovery();
  ReturnToTheCardLeft();
  UpdateCardCommands();
  SyncFontControls();
  ShowUnsavedChanges();
}

void TfrmMain::ReturnToTheCardLeft() {
  if (settings_.CurrentCardId > 0) Commands().LocateCardById(settings_.CurrentCardId);
}

void TfrmMain::OfferRecovery() {
  using Answer = CardFileSession::RecoveryAnswer;
  while (const std::optional<std::string> question = session_->NextRecoveryQuestion()) {
    switch (AskYesNoOrLater(this, ToQString(*question))) {
      case YesNoLater::kYes:
        session_->AnswerRecovery(Answer::kRestore);
        break;
      case YesNoLater::kNo:
        session_->AnswerRecovery(Answer::kDiscard);
        break;
      case YesNoLater::kLater:
        session_->AnswerRecovery(Answer::kLater);
        break;
    }
  }
}

void TfrmMain::btnSaveClick() {
  session_->Save();
  ShowUnsavedChanges();
}

void TfrmMain::ShowUnsavedChanges() {
  lblUnsaved->setVisible(HasUnsavedChanges());
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  bool may_close = false;
  Guarded([this, &may_close] {
    may_close = session_->MayClose(
        CurrentSettings(), [this] { return AskToSaveChanges(); },
        [this](const std::exception& error) { ShowError(this, ToQString(error.what())); });
  });
  if (may_close) {
    event->accept();
  } else {
    event->ignore();
    ShowUnsavedChanges();
  }
}

CardFileSession::CloseAnswer TfrmMain::AskToSaveChanges() {
  switch (frmClose->exec()) {
    case mrYes:
      return CardFileSession::CloseAnswer::kYes;
    case mrNo:
      return CardFileSession::CloseAnswer::kNo;
    default:
      return CardFileSession::CloseAnswer::kCancel;
  }
}

void TfrmMain::ApplySettings(const Settings& settings) {
  settings_ = settings;
  move(settings.Left, settings.Top);
  resize(settings.Width, settings.Height);
  FitIntoScreen();
  setWindowState(settings.Maximized ? Qt::WindowMaximized : Qt::WindowNoState);
  ApplyBodyFont();
  comboSearch->setCurrentIndex(comboSearch->findData(static_cast<int>(settings.LookIn)));
}

QScreen* TfrmMain::ScreenUnder(const QRect& bounds) {
  if (QScreen* screen = QGuiApplication::screenAt(bounds.center())) return screen;
  if (QScreen* screen = QGuiApplication::screenAt(bounds.topLeft())) return screen;
  return QGuiApplication::primaryScreen();
}

// Saved bounds may come from a larger screen, another scale factor or a
// screen no longer there: the window, frame included, is made to fit the
// screen's free area and slid onto it. Before the window is first shown its
// frame is unknown; FitOnceFramed fits it again once the frame is there.
void TfrmMain::FitIntoScreen() {
  QScreen* screen = ScreenUnder(frameGeometry());
  if (screen == nullptr || isMaximized() || isFullScreen()) return;
  const QRect available = screen->availableGeometry();
  const QRect frame = frameGeometry();
  const QSize frame_extra = frame.size() - size();
  QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
  if (fitted.right() > available.right()) fitted.moveRight(available.right());
  if (fitted.bottom() > available.bottom()) fitted.moveBottom(available.bottom());
  if (fitted.left() < available.left()) fitted.moveLeft(available.left());
  if (fitted.top() < available.top()) fitted.moveTop(available.top());
  if (fitted.topLeft() != frame.topLeft()) move(fitted.topLeft());
  if (fitted.size() != frame.size()) resize(fitted.size() - frame_extra);
}

void TfrmMain::FitOnceFramed() {
  if (fitted_framed_) return;
  fitted_framed_ = true;
  // Not from inside the exposure: the window manager is still placing the window.
  QMetaObject::invokeMethod(
      this, [this] { FitIntoScreen(); }, Qt::QueuedConnection);
}

const Settings& TfrmMain::CurrentSettings() {
  settings_.Maximized = isMaximized();
  if (!settings_.Maximized) {
    // Read back as they are applied (move, resize), so bounds survive a round trip.
    settings_.Left = pos().x();
    settings_.Top = pos().y();
    settings_.Width = width();
    settings_.Height = height();
  }
  // Under a search that matches nothing there is no current card; the place
  // kept is the last card the user was on.
  if (const int id = Commands().CurrentId(); id != 0) settings_.CurrentCardId = id;
  settings_.LookIn = SearchedField();
  return settings_;
}

void TfrmMain::ApplyBodyFont() {
  QFont font(ToQString(settings_.FontName), settings_.FontSize > 0 ? settings_.FontSize : 10);
  memText->setFont(font);
  QPalette palette = memText->palette();
  palette.setColor(QPalette::Text, ToQColor(settings_.FontColor));
  memText->setPalette(palette);
}

void TfrmMain::SyncFontControls() {
  {
    // The box would show an installed substitute; the font keeps its own name.
    const QSignalBlocker quiet(comboFont);
    comboFont->setCurrentFont(QFont(ToQString(settings_.FontName)));
    comboFont->setEditText(ToQString(settings_.FontName));
  }
  comboColor->SetColor(settings_.FontColor);
  comboSize->setEditText(QString::number(settings_.FontSize));
}

// ---------------------------------------------------------------- card commands

void TfrmMain::UpdateCardCommands() {
  // The card list holds exactly the cards the table lets through, so its row
  // count is the table's record count without another pass over the cards.
  gridNamesModel->Reload();
  const int rows = gridNamesModel->rowCount();
  const bool visible = rows >= 1;
  for (QAction* action : {btnRename, btnDelete, btnPrint, btnExportPdf, btnHistory})
    action->setEnabled(visible);
  gridNames->setEnabled(visible);
  gridNames->setAccessibleDescription(rows == 1 ? tr("1 card") : tr("%1 cards").arg(rows));
  ShowWhyTheBodyIsEmpty();
}

// The body refuses every key while no card is shown; it says why, and what to do.
void TfrmMain::ShowWhyTheBodyIsEmpty() {
  const bool card_visible = gridNamesModel->rowCount() >= 1;
  QString hint;
  if (!card_visible && zebCards.RowsInOrder().empty()) {
    hint = tr("There are no cards yet. To make the first card, choose New (%1).")
               .arg(btnNew->shortcut().toString(QKeySequence::NativeText));
  } else if (!card_visible) {
    hint = tr("No card matches the search. Press Esc in the Find box to see every card.");
  }
  memText->setPlaceholderText(hint);
  memText->setAccessibleDescription(hint.isEmpty() ? tr("The text of the current card") : hint);
}

// Asked before every change of the body: whether any card is shown, which
// the cursor tells at once (a count would walk a million cards per key).
void TfrmMain::memTextEditing(bool& allow) {
  if (zebCards.IsEmpty()) allow = false;
}

void TfrmMain::btnNewClick() {
  edtSearch->clear();
  UpdateCardCommands();
  frmName->edtNew->clear();
  frmName->OldCardName.clear();
  if (frmName->exec() != mrOk) return;
  Commands().AddCard(FromQString(frmName->edtNew->text()), Now());
  UpdateCardCommands();
  memText->setFocus();
}

void TfrmMain::btnRenameClick() {
  if (zebCards.RecordCount() < 1) return;
  const int id = Commands().CurrentId();
  edtSearch->clear();
  UpdateCardCommands();
  Commands().LocateCardById(id);
  const QString name = ToQString(Commands().CurrentName());
  frmName->edtNew->setText(name);
  frmName->OldCardName = name;
  if (frmName->exec() != mrOk) return;
  Commands().RenameCurrent(FromQString(frmName->edtNew->text()));
  // The card takes its place under the new name at once, before the post.
  gridNamesModel->Resort();
  SyncGridWithTable();
  UpdateCardCommands();
}

void TfrmMain::btnDeleteClick() {
  if (zebCards.RecordCount() <= 0) return;
  frmConfirm->lblConfirm->setText(
      tr("Are you sure you want to delete '%1'?").arg(ToQString(Commands().CurrentName())));
  frmConfirm->lblConfirm->adjustSize();
  if (frmConfirm->exec() == mrOk) Commands().DeleteCurrent();
  UpdateCardCommands();
}

void TfrmMain::btnHistoryClick() {
  if (zebCards.RecordCount() < 1) return;
  const int id = Commands().CurrentId();
  const double created = zebCards.FieldByName(kCardDateCreated).AsDateTime();
  const std::string history = HistoryPathFor(Persistence().DataFileName);
  std::optional<HistoryListing> listing =
      ReadWithProgress(this, tr("History"), [&](const HistoryProgress& progress) {
        return ListCardVersions(history, id, created, progress, IndexUpkeep::kKeep);
      });
  if (!listing) return;
  HistoryDialog dialog(history, std::move(*listing), this);
  if (dialog.exec() != QDialog::Accepted || !dialog.Chosen()) return;
  ShowRestored([&] { RestoreVersion(zebCards, Commands(), *dialog.Chosen()); });
}

void TfrmMain::btnDeletedCardsClick() {
  const std::string history = HistoryPathFor(Persistence().DataFileName);
  std::optional<HistoryListing> listing =
      ReadWithProgress(this, tr("Deleted Cards"), [&](const HistoryProgress& progress) {
        return ListDeletedCards(history, progress, IndexUpkeep::kKeep);
      });
  if (!listing) return;
  DeletedCardsDialog dialog(history, std::move(*listing), this);
  if (dialog.exec() != QDialog::Accepted) return;
  ShowRestored([&] {
    for (const CardVersion& version : dialog.Chosen()) {
      CardVersion as_deleted = version;
      as_deleted.End = VersionEnd::kDeleted;  // always a card of its own
      RestoreVersion(zebCards, Commands(), as_deleted);
    }
  });
}

// Restores with every card shown, so that the restored card can be shown.
void TfrmMain::ShowRestored(const std::function<void()>& restore) {
  edtSearch->clear();
  UpdateCardCommands();
  restore();
  gridNamesModel->Resort();
  SyncGridWithTable();
  UpdateCardCommands();
}

void TfrmMain::btnFindClick() {
  edtSearch->setFocus();
  edtSearch->selectAll();
}

bool TfrmMain::SearchKeyPressed(QObject* watched, const QKeyEvent& event) {
  if (event.modifiers() & ~Qt::KeypadModifier) return false;
  const int key = event.key();
  if (watched == edtSearch) {
    if (key == Qt::Key_Escape && !edtSearch->text().isEmpty()) {
      ClearSearchKeepingTheCard();
      return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) &&
        gridNames->isEnabled()) {
      gridNames->setFocus();
      return true;
    }
    return false;
  }
  // Up from the first card goes back to the search box.
  if (key == Qt::Key_Up && gridNames->currentIndex().row() <= 0) {
    edtSearch->setFocus();
    return true;
  }
  return false;
}

void TfrmMain::ClearSearchKeepingTheCard() {
  const int id = Commands().CurrentId();
  edtSearch->clear();
  if (id != 0) Commands().LocateCardById(id);
}

void TfrmMain::ShowSearchCount() {
  if (edtSearch->text().isEmpty()) {
    lblSearchCount->clear();
    lblSearchCount->setAccessibleDescription(tr("No search in force"));
    return;
  }
  const int matches = gridNamesModel->rowCount();
  const auto total = static_cast<int>(zebCards.RowsInOrder().size());
  lblSearchCount->setText(matches == 0 ? tr("No card matches")
                                       : tr("%1 of %2 cards").arg(matches).arg(total));
  lblSearchCount->setAccessibleDescription(lblSearchCount->text());
}

void TfrmMain::ShowSearchHits() {
  const std::shared_ptr<const SearchPattern> search = Commands().SearchInForce();
  const SearchField field = SearchedField();
  gridNamesDelegate->SetHighlightedSearch(field != SearchField::kContents ? search : nullptr);
  gridNames->viewport()->update();
  memText->SetHighlightedSearch(field != SearchField::kNames ? search : nullptr);
}

SearchField TfrmMain::SearchedField() const {
  return static_cast<SearchField>(comboSearch->currentData().toInt());
}

void TfrmMain::SearchTextChanged() {
  // New, Rename and Escape clear the search and go on with every card
  // visible; a search that waited until then would move the cursor.
  if (edtSearch->text().isEmpty()) {
    search_timer_->stop();
    RunSearch();
    return;
  }
  // A search of 100 000 bodies outlasts a key; the keys that come while it
  // waits or runs make it search only the text they leave.
  if (!search_timer_->isActive()) search_timer_->start();
}

void TfrmMain::RunSearch() {
  Guarded([this] { edtSearchPropertiesChange(); });
  emit SearchDone();
}

void TfrmMain::edtSearchPropertiesChange() {
  const std::string text = FromQString(edtSearch->text());
  try {
    Commands().Search(text, SearchedField());
  } catch (const ESearchTextTooComplex&) {
    // The search before stays in force, with its count and its hits.
    throw;
  } catch (...) {
    // The failed search left every card visible.
    UpdateCardCommands();
    lblSearchCount->clear();
    ShowSearchHits();
    throw;
  }
  // Erasing a search that matched nothing must enable the card commands again.
  UpdateCardCommands();
  ShowSearchCount();
  ShowSearchHits();
}

// ---------------------------------------------------------------- the card list

void TfrmMain::SyncGridWithTable() {
  if (syncing_grid_) return;
  syncing_grid_ = true;
  gridNamesModel->Reload();
  const int row = gridNamesModel->RowOf(zebCards.CurrentStoredRow());
  if (row >= 0) {
    const QModelIndex index = gridNamesModel->index(row, 0);
    gridNames->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    gridNames->scrollTo(index);
  } else {
    gridNames->selectionModel()->clear();
  }
  syncing_grid_ = false;
}

void TfrmMain::GridSelectionChanged() {
  if (syncing_grid_) return;
  const QModelIndex current = gridNames->selectionModel()->currentIndex();
  if (!current.isValid()) return;
  TzebRow* row = gridNamesModel->RowAt(current.row());
  if (row == zebCards.CurrentStoredRow()) return;
  syncing_grid_ = true;
  try {
    zebCards.GotoBookmark(zebCards.BookmarkOf(row));
  } catch (...) {
    syncing_grid_ = false;
    throw;
  }
  syncing_grid_ = false;
  SyncGridLater();
}

void TfrmMain::SyncGridLater() {
  // The list is still handling the click or key that moved the cursor; its
  // rows must stay as they are until it is done, or the highlight would land
  // on whatever card a re-sorted list has under the mouse.
  if (grid_sync_pending_) return;
  grid_sync_pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        grid_sync_pending_ = false;
        Guarded([this] { SyncGridWithTable(); });
      },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------- printing

CardReport TfrmMain::CurrentCardReport() {
  memText->FlushEdit();
  return CardReport(ToQString(Commands().CurrentName()),
                    ToQString(zebCards.FieldByName(kCardText).AsString()));
}

void TfrmMain::btnPrintClick() {
  if (zebCards.RecordCount() < 1) return;
  const CardReport report = CurrentCardReport();
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  preview.setObjectName("reportPreview");
  preview.setWindowState(Qt::WindowMaximized);
  // Through the toolbar's own zoom box, so that it shows the zoom in effect
  // and the fit buttons are released.
  if (auto* zoom = preview.findChild<QComboBox*>(); zoom != nullptr && zoom->lineEdit()) {
    zoom->lineEdit()->setText(QStringLiteral("150%"));
    emit zoom->lineEdit()->editingFinished();
  }
  connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&report](QPrinter* target) {
    // The preview's own printer reports a failure to print itself.
    static_cast<void>(report.Print(*target));
  });
  preview.exec();
}

void TfrmMain::btnExportPdfClick() {
  if (zebCards.RecordCount() < 1) return;
  QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  if (!folder.exists()) folder = QDir::home();
  const QString suggested = folder.filePath(ToQString(Commands().CurrentName()) + ".pdf");
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Export to PDF"), suggested, tr("PDF files (*.pdf)"));
  if (!path.isEmpty()) ExportPdf(path);
}

void TfrmMain::ExportPdf(const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  // The PDF's title and creator, as document viewers list them.
  printer.setDocName(ToQString(Commands().CurrentName()));
  printer.setCreator(kApplicationTitle);
  if (CurrentCardReport().Print(printer)) return;
  // The printer does not say why; opening the file itself does.
  QFile file(path);
  const bool existed = file.exists();
  QString reason = tr("The file could not be written");
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    reason = file.errorString();
  } else if (!existed) {
    file.remove();
  }
  ShowError(this, tr("Cannot export to %1. %2").arg(QDir::toNativeSeparators(path), reason));
}

// ---------------------------------------------------------------- font, help, about, window

void TfrmMain::comboFontChange() {
  settings_.FontName = FromQString(comboFont->currentText());
  ApplyBodyFont();
}

void TfrmMain::comboColorChange() {
  settings_.FontColor = comboColor->Color();
  ApplyBodyFont();
}

void TfrmMain::comboSizeChange() {
  const QString text = comboSize->currentText();
  bool ok = false;
  const int size = text.trimmed().toInt(&ok);
  if (!ok) {
    comboSize->setEditText(QString::number(settings_.FontSize));
    throw Exception(FormatMessage("'%s' is not a valid integer value", {FromQString(text)}));
  }
  settings_.FontSize = size;
  ApplyBodyFont();
}

// The configured help file when there is one, else the manual that ships
// with the program.
void TfrmMain::btnHelpClick() {
  QString path = PathToQString(settings_.HelpFileName);
  if (!QFileInfo(path).isFile()) {
    const QString manual = ShippedManual();
    if (manual.isEmpty()) {
      ShowError(this, tr("The help file %1 was not found").arg(path));
      return;
    }
    path = manual;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    ShowError(this, tr("No program is set up to open the help file %1").arg(path));
}

void TfrmMain::dxBarLargeButton8Click() {
  frmAbout->lblVersion->setText(kVersionLine);
  frmAbout->lblDataFile->setText(
      tr("Your cards are stored in %1.").arg(PathToQString(Persistence().DataFileName)));
  frmAbout->exec();
}

// The flag goes to the native window, which keeps existing: setting it on
// the widget would destroy and re-create the window (it flickers, loses its
// place in the task bar and, on X11, its position).
void TfrmMain::btnStayOnTopClick() {
  winId();  // makes the native window when the window was never shown
  QWindow* native = windowHandle();
  const bool on_top = !native->flags().testFlag(Qt::WindowStaysOnTopHint);
  native->setFlag(Qt::WindowStaysOnTopHint, on_top);
  btnStayOnTop->setChecked(on_top);
}

}  // namespace notavo
