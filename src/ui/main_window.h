#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "cards/card_file_session.h"
#include "cards/settings.h"
#include "table/data_source.h"
#include "ui/main_window_ui.h"

class QKeyEvent;
class QScreen;
class QTimer;

namespace notavo {

class CardReport;
class TfrmAbout;
class TfrmClose;
class TfrmConfirm;
class TfrmDlgYesNo;
class TfrmName;
class TzebMemTable;
class DataFilePersistence;
class WindowDialogs;
struct LockKeyStates;

// TfrmMain, the program's one window: ribbon, search strip, card body on the
// left, sorted card names on the right, status bar. Its handlers ask the
// dialogs and forward the work to the card file session: the card commands,
// start-up, saving and the close decision.
class TfrmMain : public QMainWindow, public MainWindowUi {
  Q_OBJECT

 public:
  // program_dir holds the settings file and, by default, the data file; it
  // ends with a separator.
  explicit TfrmMain(std::string program_dir, QWidget* parent = nullptr);
  ~TfrmMain() override;

  CardFileSession& Session() { return *session_; }
  TzebMemTable& Cards() { return session_->Cards(); }
  CardCommands& Commands() { return session_->Commands(); }
  DataFilePersistence& Persistence() { return session_->Persistence(); }
  bool TerminationRequested() const { return session_->TerminationRequested(); }
  bool FirstRun() const { return session_->FirstRun(); }
  bool HasUnsavedChanges() { return session_->HasUnsavedChanges(); }
  // The window's settings as they stand: bounds, state and the body font.
  const Settings& CurrentSettings();

  // Writes the unsaved changes, typing not yet posted included, to the
  // recovery file. Runs about every two seconds while there are changes,
  // and when the desktop session ends. It never interrupts typing: a failure
  // is shown once in the status bar (until a write succeeds), never in a box.
  void KeepUnsavedChanges();
  // The end asked for by a signal (SIGTERM, SIGHUP, SIGINT): the unsaved
  // changes go to the recovery file and the program ends without a question;
  // a failure on the way is not shown, as nobody may be left to answer it.
  void EndKeepingUnsavedChanges();
  // The status bar's note that the recovery file could not be written; empty
  // while the writes succeed.
  QString RecoveryFailureNote() const { return recovery_failure_; }

 private:
  // Declared first: everything below works on the session's cards.
  std::unique_ptr<WindowDialogs> dialogs_;
  std::unique_ptr<CardFileSession> session_;

 public:
  // --- what the window holds, by its names (the widgets: MainWindowUi)
  TzebMemTable& zebCards;
  TDataSource DataSource1;

  // The dialogs, created once and reused.
  TfrmName* frmName;
  TfrmConfirm* frmConfirm;
  TfrmClose* frmClose;
  TfrmDlgYesNo* frmDlgYesNo;
  TfrmAbout* frmAbout;

  // --- handlers
  void btnNewClick();
  void btnRenameClick();
  void btnDeleteClick();
  void btnFindClick();
  // History and Deleted Cards: a restore is an ordinary unsaved change.
  void btnHistoryClick();
  void btnDeletedCardsClick();
  void btnSaveClick();
  void btnPrintClick();
  void btnExportPdfClick();
  // Writes the current card's printout to a PDF file.
  void ExportPdf(const QString& path);
  // The printout of the current card (under a search, the selected matching card).
  CardReport CurrentCardReport();
  void btnHelpClick();
  void dxBarLargeButton8Click();
  void btnStayOnTopClick();
  void comboFontChange();
  void comboColorChange();
  void comboSizeChange();
  void edtSearchPropertiesChange();
  void memTextEditing(bool& allow);
  void UpdateCardCommands();
  void SyncFontControls();
  // Shows the status bar's "Unsaved changes" while there are any.
  void ShowUnsavedChanges();

 signals:
  // A search of the search box's text has run and the window shows what it
  // found, or the error it raised.
  void SearchDone();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class GridLink;

  void ConnectHandlers();
  void FormCreate();
  void OfferRecovery();
  void ApplySettings(const Settings& settings);
  // The card the last run ended on, when it is still there.
  void ReturnToTheCardLeft();
  void FitIntoScreen();
  void FitOnceFramed();
  static QScreen* ScreenUnder(const QRect& bounds);
  void ShowWhyTheBodyIsEmpty();
  CardFileSession::CloseAnswer AskToSaveChanges();
  void SyncGridWithTable();
  void ShowRestored(const std::function<void()>& restore);
  void SyncGridLater();
  // The search box's keys: Escape clears the search, Enter and Down go to the
  // card list; Up from the list's first card comes back. True when handled.
  bool SearchKeyPressed(QObject* watched, const QKeyEvent& event);
  // Erasing the search takes effect at once; any other text is searched from
  // the event loop, once for all the keys that came meanwhile.
  void SearchTextChanged();
  void RunSearch();
  void ClearSearchKeepingTheCard();
  void ShowSearchCount();
  // Marks the hits of a search: bold in the names, or highlighted in the body.
  // Marks the hits of the search in force where it looks.
  void ShowSearchHits();
  SearchField SearchedField() const;
  void GridSelectionChanged();
  void ApplyBodyFont();
  // The splitters as the settings place them; once the window has its size.
  void ApplySplitterSizes();
  void SplitterMoved();
  void RefreshLockKeys();
  void LockKeyPressed(int key, bool pressed);
  void ShowLockKeys(const LockKeyStates& states);
  // Runs a handler; an error it raises goes to the error box.
  template <typename Handler>
  void Guarded(Handler handler);

  Settings settings_;
  std::unique_ptr<GridLink> grid_link_;
  bool syncing_grid_ = false;
  bool grid_sync_pending_ = false;
  bool typed_since_recovery_ = false;
  QString recovery_failure_;
  bool splitters_placed_ = false;
  bool fitted_framed_ = false;
  QTimer* recovery_timer_ = nullptr;
  QTimer* search_timer_;
};

}  // namespace notavo
