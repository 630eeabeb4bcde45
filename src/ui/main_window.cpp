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
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "cards/card_table.h"
#include "cards/profile_file.h"
#include "print/card_report.h"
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
#include "ui/lock_keys.h"
#include "ui/message_box.h"
#include "ui/name_dialog.h"
#include "ui/ribbon.h"
#include "ui/text_edge.h"
#include "ui/window_dialogs.h"

namespace notavo {

// Keeps the card list in step with the table: reloads it when cards or the
// search changed, and focuses the current card.
class TfrmMain::GridLink : public TDataLink {
 public:
  explicit GridLink(TfrmMain& window) : window_(window) {}

 protected:
  void ActiveChanged() override { window_.SyncGridWithTable(); }
  void DataSetChanged() override { window_.SyncGridWithTable(); }
  void DataSetScrolled(int) override { window_.SyncGridWithTable(); }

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
  setObjectName("frmMain");
  setWindowTitle(kApplicationTitle);
  setFont(QFont("MS Sans Serif", 8));
  resize(644, 579);

  CreateActions();
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  CreateRibbon();
  column->addWidget(dxRibbon1);
  cxSplitter2 = new QSplitter(Qt::Vertical, central);
  cxSplitter2->setObjectName("cxSplitter2");
  cxSplitter2->setHandleWidth(8);
  CreateSearchStrip();
  CreateCardArea();
  cxSplitter2->addWidget(Panel1);
  cxSplitter2->addWidget(cxSplitter1);
  cxSplitter2->setStretchFactor(1, 1);
  cxSplitter2->setSizes({26, 400});
  column->addWidget(cxSplitter2, 1);
  setCentralWidget(central);
  CreateStatusBar();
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
}

TfrmMain::~TfrmMain() = default;

// ---------------------------------------------------------------- layout

void TfrmMain::CreateActions() {
  const auto make = [this](const char* name, const QString& caption, const QString& hint,
                           QIcon icon, void (TfrmMain::*handler)()) {
    auto* action = new QAction(icon, caption, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (handler != nullptr) {
      connect(action, &QAction::triggered, this,
              [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    }
    addAction(action);
    return action;
  };
  btnSave =
      make("btnSave", tr("&Save"), tr("Save"),
           CommandIcon("document-save", QStyle::SP_DialogSaveButton), &TfrmMain::btnSaveClick);
  btnPrint = make("btnPrint", tr("&Print"), tr("Print"),
                  CommandIcon("document-print", QStyle::SP_FileDialogContentsView),
                  &TfrmMain::btnPrintClick);
  btnExportPdf =
      make("btnExportPdf", tr("Export to PDF"), tr("Export to PDF"),
           CommandIcon("x-office-document", QStyle::SP_FileIcon), &TfrmMain::btnExportPdfClick);
  btnNew = make("btnNew", tr("&New"), tr("New"), CommandIcon("document-new", QStyle::SP_FileIcon),
                &TfrmMain::btnNewClick);
  btnDelete = make("btnDelete", tr("&Delete"), tr("Delete"),
                   CommandIcon("edit-delete", QStyle::SP_TrashIcon), &TfrmMain::btnDeleteClick);
  btnRename = make("btnRename", tr("&Rename"), tr("Rename"),
                   CommandIcon("edit-rename", QStyle::SP_FileLinkIcon), &TfrmMain::btnRenameClick);
  btnRename->setShortcut(Qt::Key_F2);
  btnFind =
      make("btnFind", tr("&Find"), tr("Find"),
           CommandIcon("edit-find", QStyle::SP_FileDialogContentsView), &TfrmMain::btnFindClick);
  btnFind->setShortcut(Qt::Key_F3);
  dxBarLargeButton2 = make("dxBarLargeButton2", tr("Paste"), tr("Paste"),
                           CommandIcon("edit-paste", QStyle::SP_DialogApplyButton), nullptr);
  btnCut = make("btnCut", tr("Cut"), tr("Cut"),
                CommandIcon("edit-cut", QStyle::SP_DialogDiscardButton), nullptr);
  dxBarButton1 = make("dxBarButton1", tr("Copy"), tr("Copy"),
                      CommandIcon("edit-copy", QStyle::SP_FileDialogNewFolder), nullptr);
  btnHelp =
      make("btnHelp", tr("&Help"), tr("Help"),
           CommandIcon("help-contents", QStyle::SP_DialogHelpButton), &TfrmMain::btnHelpClick);
  dxBarLargeButton8 = make("dxBarLargeButton8", tr("&About"), tr("About"),
                           CommandIcon("help-about", QStyle::SP_MessageBoxInformation),
                           &TfrmMain::dxBarLargeButton8Click);
  for (QAction* action : {btnRename, btnFind}) action->setShortcutContext(Qt::WindowShortcut);
  // The access letters of the large buttons work from anywhere in the window.
  const std::pair<QAction*, QKeySequence> access_keys[] = {
      {btnSave, QKeySequence("Alt+S")},   {btnPrint, QKeySequence("Alt+P")},
      {btnNew, QKeySequence("Alt+N")},    {btnDelete, QKeySequence("Alt+D")},
      {btnRename, QKeySequence("Alt+R")}, {btnFind, QKeySequence("Alt+F")},
      {btnHelp, QKeySequence("Alt+H")},   {dxBarLargeButton8, QKeySequence("Alt+A")}};
  for (const auto& [action, keys] : access_keys) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
  }
}

void TfrmMain::CreateRibbon() {
  dxRibbon1 = new Ribbon(this);
  dxRibbon1->setObjectName("dxRibbon1");
  QMenu* menu = dxRibbon1->ApplicationMenu();
  for (QAction* action : {btnSave, btnPrint, btnExportPdf, btnNew, btnDelete, btnRename, btnHelp,
                          dxBarLargeButton8}) {
    menu->addAction(action);
  }
  QWidget* home = dxRibbon1->AddTab(tr("Home"), "ribbonCards");
  RibbonGroup* file = dxRibbon1->AddGroup(home, tr("File"));
  file->AddLargeButton(btnSave);
  file->AddLargeButton(btnPrint);
  file->AddLargeButton(btnExportPdf);
  RibbonGroup* cards = dxRibbon1->AddGroup(home, tr("Cards"));
  for (QAction* action : {btnNew, btnDelete, btnRename, btnFind}) cards->AddLargeButton(action);
  RibbonGroup* clipboard = dxRibbon1->AddGroup(home, tr("Clipboard"));
  clipboard->AddLargeButton(dxBarLargeButton2);
  clipboard->AddSmallButtons({btnCut, dxBarButton1});
  RibbonGroup* font = dxRibbon1->AddGroup(home, tr("Font"));
  auto* font_column = new QWidget(font);
  auto* font_layout = new QVBoxLayout(font_column);
  font_layout->setContentsMargins(0, 0, 0, 0);
  font_layout->setSpacing(2);
  comboFont = new QFontComboBox(font_column);
  comboFont->setObjectName("comboFont");
  comboFont->setFixedWidth(106);
  comboFont->setMaxVisibleItems(12);
  comboColor = new ColorBox(font_column);
  comboColor->setObjectName("comboColor");
  comboColor->setFixedWidth(106);
  auto* size_row = new QWidget(font_column);
  auto* size_layout = new QHBoxLayout(size_row);
  size_layout->setContentsMargins(0, 0, 0, 0);
  size_layout->addWidget(new QLabel(tr("Size"), size_row));
  comboSize = new QComboBox(size_row);
  comboSize->setObjectName("comboSize");
  comboSize->setToolTip(tr("Size"));
  comboSize->setEditable(true);
  comboSize->setInsertPolicy(QComboBox::NoInsert);
  comboSize->setFixedWidth(100);
  comboSize->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28",
                       "36", "48", "72"});
  comboSize->setCurrentIndex(-1);
  size_layout->addWidget(comboSize);
  for (QWidget* widget : std::initializer_list<QWidget*>{comboFont, comboColor, size_row})
    font_layout->addWidget(widget);
  font->AddWidget(font_column);
  QWidget* help = dxRibbon1->AddTab(tr("Help"), "ribbonHelp");
  RibbonGroup* help_group = dxRibbon1->AddGroup(help, tr("Help"));
  help_group->AddLargeButton(btnHelp);
  help_group->AddLargeButton(dxBarLargeButton8);
  dxRibbon1->Tabs()->setCurrentIndex(0);
  auto* home_tip = new QShortcut(QKeySequence("Alt+M"), this);
  connect(home_tip, &QShortcut::activated, this, [this] { dxRibbon1->Tabs()->setCurrentIndex(0); });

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
}

void TfrmMain::CreateSearchStrip() {
  Panel1 = new QWidget(cxSplitter2);
  Panel1->setObjectName("Panel1");
  Panel1->setMinimumHeight(26);
  auto* image = new QLabel(Panel1);
  image->setPixmap(CommandIcon("edit-find", QStyle::SP_FileDialogContentsView).pixmap(16, 16));
  image->setEnabled(false);
  image->setGeometry(7, 2, 16, 16);
  auto* find_label = new QLabel(tr("Find:"), Panel1);
  find_label->move(28, 3);
  edtSearch = new QLineEdit(Panel1);
  edtSearch->setObjectName("edtSearch");
  edtSearch->setGeometry(58, 2, 121, 21);
  edtSearch->setStyleSheet("QLineEdit { border: 1px solid red; }");
  auto* look_label = new QLabel(tr("Look In:"), Panel1);
  look_label->move(192, 3);
  comboSearch = new QComboBox(Panel1);
  comboSearch->setObjectName("comboSearch");
  comboSearch->setGeometry(239, 2, 121, 21);
  comboSearch->addItems({tr("Card Names"), tr("Card Contents")});
  connect(edtSearch, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { edtSearchPropertiesChange(); }); });
}

void TfrmMain::CreateCardArea() {
  cxSplitter1 = new QSplitter(Qt::Horizontal, cxSplitter2);
  cxSplitter1->setObjectName("cxSplitter1");
  cxSplitter1->setHandleWidth(8);
  memText = new CardBodyEditor(DataSource1, kCardText, cxSplitter1);
  memText->setObjectName("memText");
  memText->SetEditingQuestion([this](bool& allow) { memTextEditing(allow); });
  memText->SetErrorReport([this](const QString& message) { ShowError(this, message); });
  gridNames = new QTableView(cxSplitter1);
  gridNames->setObjectName("gridNames");
  gridNamesModel = new CardListModel(zebCards, gridNames);
  gridNames->setModel(gridNamesModel);
  gridNames->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridNames->setSelectionMode(QAbstractItemView::SingleSelection);
  gridNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridNames->verticalHeader()->hide();
  gridNames->verticalHeader()->setDefaultSectionSize(gridNames->fontMetrics().height() + 4);
  gridNames->horizontalHeader()->setStretchLastSection(true);
  gridNames->horizontalHeader()->setSortIndicatorShown(true);
  gridNames->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  gridNames->setWordWrap(false);
  // Tab leaves the list instead of moving to another card.
  gridNames->setTabKeyNavigation(false);
  cxSplitter1->addWidget(memText);
  cxSplitter1->addWidget(gridNames);
  cxSplitter1->setStretchFactor(0, 1);
  cxSplitter1->setSizes({400, 229});
  setTabOrder(memText, gridNames);
  setTabOrder(gridNames, edtSearch);
  setTabOrder(edtSearch, comboSearch);
  setTabOrder(comboSearch, comboFont);
  setTabOrder(comboFont, comboColor);
  setTabOrder(comboColor, comboSize);
  connect(gridNames->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { Guarded([this] { GridSelectionChanged(); }); });
}

void TfrmMain::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("dxRibbonStatusBar1");
  bar->setFixedHeight(23);
  lblCaps = new QLabel(tr("CAPS"), bar);
  lblNum = new QLabel(tr("NUM"), bar);
  lblScroll = new QLabel(tr("SCRL"), bar);
  // Permanent panels stay visible while a command's hint is shown.
  for (QLabel* label : {lblCaps, lblNum, lblScroll}) {
    label->setEnabled(false);
    bar->addPermanentWidget(label);
  }
  btnStayOnTop = new QPushButton(tr("Stay On Top"), bar);
  btnStayOnTop->setObjectName("btnStayOnTop");
  btnStayOnTop->setFixedSize(75, 21);
  btnStayOnTop->setFocusPolicy(Qt::NoFocus);
  bar->addPermanentWidget(btnStayOnTop);
  connect(btnStayOnTop, &QPushButton::clicked, this,
          [this] { Guarded([this] { btnStayOnTopClick(); }); });
  connect(dxBarLargeButton2, &QAction::triggered, memText, &CardBodyEditor::PasteFromClipboard);
  connect(btnCut, &QAction::triggered, memText, &CardBodyEditor::CutToClipboard);
  connect(dxBarButton1, &QAction::triggered, memText, &QPlainTextEdit::copy);
}

// ---------------------------------------------------------------- keyboard state

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // Each press reaches its window once; the widgets it then passes through
  // are not counted again.
  if (watched->isWindowType()) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
        LockKeyPressed(key, type == QEvent::KeyPress);
    }
  }
  return QMainWindow::eventFilter(watched, event);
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
  UpdateCardCommands();
  SyncFontControls();
}

void TfrmMain::btnSaveClick() {
  session_->Save();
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
  setWindowState(settings.Maximized ? Qt::WindowMaximized : Qt::WindowNoState);
  ApplyBodyFont();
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
  const bool visible = gridNamesModel->rowCount() >= 1;
  for (QAction* action : {btnRename, btnDelete, btnPrint, btnExportPdf})
    action->setEnabled(visible);
  gridNames->setEnabled(visible);
}

void TfrmMain::memTextEditing(bool& allow) {
  if (zebCards.RecordCount() < 1) allow = false;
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

void TfrmMain::btnFindClick() {
  edtSearch->setFocus();
}

void TfrmMain::edtSearchPropertiesChange() {
  const std::string text = FromQString(edtSearch->text());
  try {
    Commands().Search(text, comboSearch->currentText() == tr("Card Names")
                                ? SearchField::kNames
                                : SearchField::kContents);
  } catch (...) {
    // The failed search left every card visible.
    UpdateCardCommands();
    throw;
  }
  // Erasing a search that matched nothing must enable the card commands again.
  UpdateCardCommands();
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
  if (auto* view = preview.findChild<QPrintPreviewWidget*>()) {
    view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view->setZoomFactor(1.5);
  }
  connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&report](QPrinter* target) {
    // The preview's own printer reports a failure to print itself.
    static_cast<void>(report.Print(*target));
  });
  preview.exec();
}

void TfrmMain::btnExportPdfClick() {
  if (zebCards.RecordCount() < 1) return;
  const QString suggested = ToQString(Commands().CurrentName()) + ".pdf";
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Export to PDF"), suggested, tr("PDF files (*.pdf)"));
  if (!path.isEmpty()) ExportPdf(path);
}

void TfrmMain::ExportPdf(const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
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

void TfrmMain::btnHelpClick() {
  const QString path = PathToQString(settings_.HelpFileName);
  if (!QFileInfo(path).isFile()) {
    ShowError(this, tr("The help file %1 was not found").arg(path));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    ShowError(this, tr("No program is set up to open the help file %1").arg(path));
}

void TfrmMain::dxBarLargeButton8Click() {
  frmAbout->lblVersion->setText(kVersionLine);
  frmAbout->exec();
}

void TfrmMain::btnStayOnTopClick() {
  const bool on_top = windowFlags() & Qt::WindowStaysOnTopHint;
  setWindowFlag(Qt::WindowStaysOnTopHint, !on_top);
  show();
}

}  // namespace notavo
