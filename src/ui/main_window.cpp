#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QWindow>

#include "cards/card_table.h"
#include "cards/version_restore.h"
#include "print/card_report.h"
#include "table/data_source.h"
#include "ui/about_dialog.h"
#include "ui/background_load.h"
#include "ui/background_save.h"
#include "ui/body_font_controls.h"
#include "ui/card_body_editor.h"
#include "ui/card_list_model.h"
#include "ui/card_list_sync.h"
#include "ui/card_printing.h"
#include "ui/close_dialog.h"
#include "ui/command_errors.h"
#include "ui/confirm_dialog.h"
#include "ui/deferred_start_up.h"
#include "ui/help_file.h"
#include "ui/history_dialogs.h"
#include "ui/history_reading.h"
#include "ui/lock_key_panels.h"
#include "ui/name_dialog.h"
#include "ui/recovery_keeper.h"
#include "ui/search_strip.h"
#include "ui/status_bar_progress.h"
#include "ui/window_dialogs.h"
#include "ui/window_placement.h"

namespace notavo {

TfrmMain::TfrmMain(std::string program_dir, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(std::make_unique<WindowDialogs>(*this)),
      session_(std::make_unique<CardFileSession>(std::move(program_dir), *dialogs_)),
      zebCards(session_->Cards()),
      DataSource1(std::make_unique<TDataSource>(&zebCards)) {
  ui_.SetupUi(*this, *DataSource1, zebCards);
  frmName = new TfrmName(this);
  frmName->SetNameExists(
      [this](const QString& name) { return Commands().CardNameExists(FromQString(name)); });
  frmConfirm = new TfrmConfirm(this);
  frmClose = new TfrmClose(this);
  frmDlgYesNo = &dialogs_->Question();
  frmAbout = new TfrmAbout(this);

  placement_ = std::make_unique<WindowPlacement>(*this, *ui_.cxSplitter1, *ui_.cxSplitter2);
  font_ = std::make_unique<BodyFontControls>(*ui_.comboFont, *ui_.comboColor, *ui_.comboSize,
                                             *ui_.memText);
  search_ = std::make_unique<SearchStrip>(ui_, Commands(), zebCards);
  list_sync_ =
      std::make_unique<CardListSync>(*ui_.gridNames, *ui_.gridNamesModel, zebCards, *DataSource1);
  ConnectHandlers();
  progress_ = std::make_unique<StatusBarProgress>(zebCards, *statusBar(), [this] {
    return recovery_ ? recovery_->FailureNote() : QString();
  });
  saver_ = std::make_unique<BackgroundSave>(*session_, *progress_, *this);
  connect(saver_.get(), &BackgroundSave::Ended, this, &TfrmMain::SaveEnded);
  lock_keys_ = std::make_unique<LockKeyPanels>(*this, *ui_.lblCaps, *ui_.lblNum, *ui_.lblScroll);
  loader_ = std::make_unique<BackgroundLoad>(*session_, *DataSource1, *progress_);
  connect(loader_.get(), &BackgroundLoad::Loaded, this, [this] {
    if (on_the_screen_) FinishOpeningCards();
  });
  RunShowingErrors(this, [this] { FormCreate(); });
  // Read while the window is shown, and asked about once it is on the screen.
  if (settings_read_ && !session_->FirstRun()) loader_->Start();
  start_up_ = new DeferredStartUp(*this, [this] { OpenCards(); });
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::KeepUnsavedChanges() {
  if (recovery_) recovery_->KeepNow();
}

void TfrmMain::EndKeepingUnsavedChanges() {
  // Before the cards are there nothing was typed, and the recovery file of
  // the last run waits for its question.
  if (!recovery_) {
    QCoreApplication::exit(0);
    return;
  }
  recovery_->Stop();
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

void TfrmMain::ConnectHandlers() {
  const std::pair<QAction*, void (TfrmMain::*)()> commands[] = {
      {ui_.btnSave, &TfrmMain::btnSaveClick},
      {ui_.btnPrint, &TfrmMain::btnPrintClick},
      {ui_.btnExportPdf, &TfrmMain::btnExportPdfClick},
      {ui_.btnNew, &TfrmMain::btnNewClick},
      {ui_.btnDelete, &TfrmMain::btnDeleteClick},
      {ui_.btnRename, &TfrmMain::btnRenameClick},
      {ui_.btnFind, &TfrmMain::btnFindClick},
      {ui_.btnHistory, &TfrmMain::btnHistoryClick},
      {ui_.btnDeletedCards, &TfrmMain::btnDeletedCardsClick},
      {ui_.btnHelp, &TfrmMain::btnHelpClick},
      {ui_.dxBarLargeButton8, &TfrmMain::dxBarLargeButton8Click}};
  const auto guarded = [this](void (TfrmMain::*handler)()) {
    return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
  };
  for (const auto& [action, handler] : commands)
    connect(action, &QAction::triggered, this, guarded(handler));
  // The close sequence, with its question, as the title bar's close box runs it.
  connect(ui_.btnExit, &QAction::triggered, this, &QWidget::close);
  connect(ui_.btnStayOnTop, &QPushButton::clicked, this, guarded(&TfrmMain::btnStayOnTopClick));
  connect(ui_.dxBarLargeButton2, &QAction::triggered, ui_.memText,
          &CardBodyEditor::PasteFromClipboard);
  connect(ui_.btnCut, &QAction::triggered, ui_.memText, &CardBodyEditor::CutToClipboard);
  connect(ui_.dxBarButton1, &QAction::triggered, ui_.memText, &QPlainTextEdit::copy);
  ui_.memText->SetEditingQuestion([this](bool& allow) { memTextEditing(allow); });
  ui_.memText->SetErrorReport([this](const QString& message) { ShowError(this, message); });
  connect(search_.get(), &SearchStrip::ShownCardsChanged, this, &TfrmMain::UpdateCardCommands);
  connect(search_.get(), &SearchStrip::SearchDone, this, &TfrmMain::SearchDone);
  connect(list_sync_.get(), &CardListSync::CardsChanged, this, &TfrmMain::ShowUnsavedChanges);
}

// ---------------------------------------------------------------- start-up, settings and close

void TfrmMain::FormCreate() {
  ApplySettings(session_->ReadSettingsAtStart());
  settings_read_ = true;
}

void TfrmMain::OpenCards() {
  on_the_screen_ = true;
  if (!loader_->IsLoading()) FinishOpeningCards();
}

void TfrmMain::FinishOpeningCards() {
  if (settings_read_) {
    RunShowingErrors(this, [this] {
      // Taken before the window's settings take the card the load put the
      // cursor on.
      const int card_left = settings_.CurrentCardId;
      session_->FinishOpening(CurrentSettings());
      if (!TerminationRequested()) OfferRecovery();
      ReturnToTheCardLeft(card_left);
      UpdateCardCommands();
      ShowUnsavedChanges();
    });
  }
  progress_->Finish();
  recovery_ = std::make_unique<RecoveryKeeper>(*session_, *ui_.memText, *statusBar());
  // Typing at start goes into the card body, never into the font box.
  ui_.memText->setFocus();
  start_up_->Finish();
  emit CardsOpened();
}

void TfrmMain::ReturnToTheCardLeft(int card_left) {
  if (card_left > 0) Commands().LocateCardById(card_left);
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

void TfrmMain::ApplySettings(const Settings& settings) {
  settings_ = settings;
  placement_->Apply(settings);
  font_->Apply(settings);
  search_->SetSearchedField(settings.LookIn);
}

const Settings& TfrmMain::CurrentSettings() {
  placement_->Read(settings_);
  font_->Read(settings_);
  // Under a search that matches nothing there is no current card; the place
  // kept is the last card the user was on.
  if (const int id = Commands().CurrentId(); id != 0) settings_.CurrentCardId = id;
  settings_.LookIn = search_->SearchedField();
  return settings_;
}

void TfrmMain::btnSaveClick() {
  saver_->Start();
  ShowUnsavedChanges();
}

void TfrmMain::SaveEnded(bool saved) {
  ShowUnsavedChanges();
  if (!close_after_save_) return;
  close_after_save_ = false;
  // Changes typed while the save was written are asked about again.
  if (saved) close();
}

void TfrmMain::ShowUnsavedChanges() {
  ui_.lblUnsaved->setVisible(HasUnsavedChanges());
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The start-up is still asking or reading: closing then would leave its
  // question or its cards half done.
  if (!recovery_) {
    event->ignore();
    return;
  }
  // A close waits for the save being written, then asks as ever.
  if (saver_->IsWriting()) {
    close_after_save_ = true;
    event->ignore();
    return;
  }
  CardFileSession::CloseStep step = CardFileSession::CloseStep::kStayOpen;
  RunShowingErrors(this, [this, &step] {
    step = session_->DecideClose(
        CurrentSettings(), [this] { return AskToSaveChanges(); },
        [this](const std::exception& error) { ShowError(this, ToQString(error.what())); });
    if (step == CardFileSession::CloseStep::kSaveThenClose) {
      close_after_save_ = true;
      try {
        saver_->Start();
      } catch (...) {
        close_after_save_ = false;
        throw;
      }
    }
  });
  if (step == CardFileSession::CloseStep::kClose) {
    event->accept();
  } else {
    if (step == CardFileSession::CloseStep::kStayOpen) close_after_save_ = false;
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

// ---------------------------------------------------------------- card commands

void TfrmMain::UpdateCardCommands() {
  // The card list holds exactly the cards the table lets through, so its row
  // count is the table's record count without another pass over the cards.
  ui_.gridNamesModel->Reload();
  const int rows = ui_.gridNamesModel->rowCount();
  const bool visible = rows >= 1;
  for (QAction* action :
       {ui_.btnRename, ui_.btnDelete, ui_.btnPrint, ui_.btnExportPdf, ui_.btnHistory})
    action->setEnabled(visible);
  ui_.gridNames->setEnabled(visible);
  ui_.gridNames->setAccessibleDescription(rows == 1 ? tr("1 card") : tr("%1 cards").arg(rows));
  ShowWhyTheBodyIsEmpty();
}

// The body refuses every key while no card is shown; it says why, and what to do.
void TfrmMain::ShowWhyTheBodyIsEmpty() {
  const bool card_visible = ui_.gridNamesModel->rowCount() >= 1;
  QString hint;
  if (!card_visible && zebCards.RowsInOrder().empty()) {
    hint = tr("There are no cards yet. To make the first card, choose New (%1).")
               .arg(ui_.btnNew->shortcut().toString(QKeySequence::NativeText));
  } else if (!card_visible) {
    hint = tr("No card matches the search. Press Esc in the Find box to see every card.");
  }
  ui_.memText->setPlaceholderText(hint);
  ui_.memText->setAccessibleDescription(hint.isEmpty() ? tr("The text of the current card") : hint);
}

// Asked before every change of the body: whether any card is shown, which
// the cursor tells at once (a count would walk a million cards per key).
void TfrmMain::memTextEditing(bool& allow) {
  if (zebCards.IsEmpty()) allow = false;
}

void TfrmMain::btnNewClick() {
  search_->Clear();
  UpdateCardCommands();
  frmName->edtNew->clear();
  frmName->OldCardName.clear();
  if (frmName->exec() != mrOk) return;
  Commands().AddCard(FromQString(frmName->edtNew->text()), Now());
  UpdateCardCommands();
  ui_.memText->setFocus();
}

void TfrmMain::btnRenameClick() {
  if (zebCards.RecordCount() < 1) return;
  const int id = Commands().CurrentId();
  search_->Clear();
  UpdateCardCommands();
  Commands().LocateCardById(id);
  const QString name = ToQString(Commands().CurrentName());
  frmName->edtNew->setText(name);
  frmName->OldCardName = name;
  if (frmName->exec() != mrOk) return;
  Commands().RenameCurrent(FromQString(frmName->edtNew->text()));
  // The card takes its place under the new name at once, before the post.
  ui_.gridNamesModel->Resort();
  list_sync_->Sync();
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
  const std::string history = HistoryPathFor(session_->Persistence().DataFileName);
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
  const std::string history = HistoryPathFor(session_->Persistence().DataFileName);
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

void TfrmMain::ShowRestored(const std::function<void()>& restore) {
  search_->Clear();
  UpdateCardCommands();
  restore();
  ui_.gridNamesModel->Resort();
  list_sync_->Sync();
  UpdateCardCommands();
}

void TfrmMain::btnFindClick() {
  search_->Focus();
}

// ---------------------------------------------------------------- printing, help and about

CardReport TfrmMain::CurrentCardReport() {
  ui_.memText->FlushEdit();
  return CardReport(ToQString(Commands().CurrentName()),
                    ToQString(zebCards.FieldByName(kCardText).AsString()));
}

void TfrmMain::btnPrintClick() {
  if (zebCards.RecordCount() >= 1) ShowPrintPreview(CurrentCardReport(), this);
}

void TfrmMain::btnExportPdfClick() {
  if (zebCards.RecordCount() < 1) return;
  const QString path = AskPdfPath(ToQString(Commands().CurrentName()), this);
  if (!path.isEmpty()) ExportPdf(CurrentCardReport(), path, this);
}

// The configured help file when there is one, else the manual that ships
// with the program.
void TfrmMain::btnHelpClick() {
  OpenHelp(PathToQString(settings_.HelpFileName), this);
}

void TfrmMain::dxBarLargeButton8Click() {
  frmAbout->lblVersion->setText(kVersionLine);
  frmAbout->lblDataFile->setText(
      tr("Your cards are stored in %1.").arg(PathToQString(session_->Persistence().DataFileName)));
  frmAbout->exec();
}

// ---------------------------------------------------------------- the window

// The flag goes to the native window, which keeps existing: setting it on
// the widget would destroy and re-create the window (it flickers, loses its
// place in the task bar and, on X11, its position).
void TfrmMain::btnStayOnTopClick() {
  winId();  // makes the native window when the window was never shown
  QWindow* native = windowHandle();
  const bool on_top = !native->flags().testFlag(Qt::WindowStaysOnTopHint);
  native->setFlag(Qt::WindowStaysOnTopHint, on_top);
  ui_.btnStayOnTop->setChecked(on_top);
}

}  // namespace notavo
