#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "cards/card_file_session.h"
#include "cards/settings.h"
#include "ui/main_window_ui.h"

namespace notavo {

namespace testing {
class WindowProbe;
}

class BackgroundLoad;
class BackgroundSave;
class BodyFontControls;
class CardListSync;
class CardReport;
class DeferredStartUp;
class LockKeyPanels;
class RecoveryKeeper;
class SearchStrip;
class StatusBarProgress;
class TDataSource;
class TfrmAbout;
class TfrmClose;
class TfrmConfirm;
class TfrmDlgYesNo;
class TfrmName;
class WindowDialogs;
class WindowPlacement;

// TfrmMain, the program's one window: ribbon, search strip, card body on the
// left, sorted card names on the right, status bar. It is built with the
// settings' place and font; the data file is read, with its questions, once
// the window is on the screen, on a thread of its own while the window goes
// on (the status bar shows the load's progress when it takes a while). Keys
// typed while it is read wait until it is; clicks and shortcuts meanwhile,
// and keys before the window is on the screen, go nowhere, and so does the
// close box until the start-up is over. It builds the widgets,
// connects each command to its handler and forwards the work: the card
// commands, start-up, saving and the close decision to the card file
// session; the search, the card list, the window's place, the lock keys and
// the recovery file to small helpers of their own. No error a handler raises
// ends the program: it is shown in the error box.
class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // program_dir holds the settings file and, by default, the data file; it
  // ends with a separator.
  explicit TfrmMain(std::string program_dir, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Start-up made nothing to show: the program ends without a question.
  bool TerminationRequested() const { return session_->TerminationRequested(); }
  bool HasUnsavedChanges() { return session_->HasUnsavedChanges(); }

 public slots:
  // Writes the unsaved changes, typing not yet posted included, to the
  // recovery file, as the desktop session's end asks.
  void KeepUnsavedChanges();
  // The end asked for by a signal (SIGTERM, SIGHUP, SIGINT): the unsaved
  // changes go to the recovery file and the program ends without a question;
  // a failure on the way is not shown, as nobody may be left to answer it.
  void EndKeepingUnsavedChanges();

 signals:
  // A search of the search box's text has run and the window shows what it
  // found, or the error it raised.
  void SearchDone();
  // The start-up is over: the data file was read (or the start-up ended the
  // program: TerminationRequested) and its questions answered.
  void CardsOpened();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void btnNewClick();
  void btnRenameClick();
  void btnDeleteClick();
  void btnFindClick();
  // History and Deleted Cards: a restore is an ordinary unsaved change.
  void btnHistoryClick();
  void btnDeletedCardsClick();
  void btnSaveClick();
  void SaveEnded(bool saved);
  void btnPrintClick();
  void btnExportPdfClick();
  void btnHelpClick();
  void dxBarLargeButton8Click();
  void btnStayOnTopClick();

 private:
  friend class testing::WindowProbe;  // the window tests reach the widgets through it

  TzebMemTable& Cards() { return session_->Cards(); }
  CardCommands& Commands() { return session_->Commands(); }
  // The window's settings as they stand: bounds, splitters, font, card and search field.
  const Settings& CurrentSettings();
  void ConnectHandlers();
  void FormCreate();
  // The rest of the start-up, from the event loop once the window is on the
  // screen and the data file, read on a thread of its own from the window's
  // construction on, is read: its questions, the card the last run was on.
  void OpenCards();
  void FinishOpeningCards();
  void OfferRecovery();
  void ApplySettings(const Settings& settings);
  // The card the last run ended on (its ID), when it is still there.
  void ReturnToTheCardLeft(int card_left);
  CardFileSession::CloseAnswer AskToSaveChanges();
  // Enables the commands that need a card when one is shown.
  void UpdateCardCommands();
  void ShowWhyTheBodyIsEmpty();
  void memTextEditing(bool& allow);
  // Shows the status bar's "Unsaved changes" while there are any.
  void ShowUnsavedChanges();
  // Restores with every card shown, so that the restored card can be shown.
  void ShowRestored(const std::function<void()>& restore);
  // The printout of the current card (under a search, the selected matching card).
  CardReport CurrentCardReport();

  // Declared first: everything below works on the session's cards.
  std::unique_ptr<WindowDialogs> dialogs_;
  std::unique_ptr<CardFileSession> session_;
  TzebMemTable& zebCards;
  std::unique_ptr<TDataSource> DataSource1;
  MainWindowUi ui_;

  // The dialogs, created once and reused.
  TfrmName* frmName;
  TfrmConfirm* frmConfirm;
  TfrmClose* frmClose;
  TfrmDlgYesNo* frmDlgYesNo;
  TfrmAbout* frmAbout;

  Settings settings_;
  bool settings_read_ = false;
  // Declared after the widgets' sources: they let go of the widgets and the
  // cards before those are destroyed.
  std::unique_ptr<WindowPlacement> placement_;
  std::unique_ptr<BodyFontControls> font_;
  std::unique_ptr<SearchStrip> search_;
  std::unique_ptr<CardListSync> list_sync_;
  std::unique_ptr<LockKeyPanels> lock_keys_;
  std::unique_ptr<StatusBarProgress> progress_;
  // Goes before the session and the progress it writes with: its end waits
  // for a save being written.
  std::unique_ptr<BackgroundSave> saver_;
  // A close asked for a save first, or came while one was written.
  bool close_after_save_ = false;
  // Goes before the session, the source and the progress: its end waits for
  // a load under way.
  std::unique_ptr<BackgroundLoad> loader_;
  // The window's child: it holds keys typed while the cards are read.
  DeferredStartUp* start_up_;
  bool on_the_screen_ = false;
  // Made once the start-up is over; none before.
  std::unique_ptr<RecoveryKeeper> recovery_;
};

}  // namespace notavo
