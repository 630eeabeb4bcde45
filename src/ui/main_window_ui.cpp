/*
 * Builds the main window's widgets, actions and shortcuts in one pass, in an order SetupUi fixes.
 * The actions come first, because the ribbon, the access keys and the card list's Delete key refer
 * to them. Then come the ribbon, a vertical splitter holding the search strip above a horizontal
 * splitter of card body and card list, and the status bar. Accessible names and the tab order come
 * last, since they read widgets from every earlier step. Each widget is made with the window or
 * one of its children as parent, and the members are plain pointers to them.
 */
#include "ui/main_window_ui.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "cards/card_commands.h"
#include "cards/card_table.h"
#include "ui/card_body_editor.h"
#include "ui/card_list_model.h"
#include "ui/color_box.h"
#include "ui/hit_name_delegate.h"
#include "ui/message_box.h"
#include "ui/named_combo_box.h"
#include "ui/ribbon.h"

namespace notavo {
namespace {

// "Save (Ctrl+S)": the hint names the command's keys.
void ShowKeysInHint(QAction& action) {
  // An action without keys keeps its hint as it is.
  const QList<QKeySequence> keys = action.shortcuts();
  if (keys.isEmpty()) return;
  QStringList names;
  for (const QKeySequence& key : keys) names << key.toString(QKeySequence::NativeText);
  // With F3 and the platform's Find sequence on Find, this gives for example "Find (F3, Ctrl+F)"
  // where Find is bound to Ctrl+F. The key names are the platform's native text.
  const QString hint =
      QStringLiteral("%1 (%2)").arg(action.toolTip(), names.join(QStringLiteral(", ")));
  // Both tips get the keys, so the status bar names them on hover too. Each call appends a
  // bracket, so this runs once per action.
  action.setToolTip(hint);
  action.setStatusTip(hint);
}

}  // namespace

// CreateActions must run before CreateRibbon, which places the actions, and before CreateCardArea,
// which hooks the list's Delete key to btnDelete and rewrites its hint. cxSplitter2 must exist
// before CreateSearchStrip and CreateCardArea, which parent Panel1 and cxSplitter1 to it.
void MainWindowUi::SetupUi(QMainWindow& window, TDataSource& source, TzebMemTable& cards) {
  window.setObjectName("frmMain");
  window.setWindowTitle(kApplicationTitle);
  window.setFont(QFont("MS Sans Serif", 8));
  window.resize(644, 579);
  CreateActions(window);
  auto* central = new QWidget(&window);
  auto* column = new QVBoxLayout(central);
  // Without margins or spacing, the ribbon and the splitter meet the window's edges and each
  // other.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  CreateRibbon(window);
  column->addWidget(dxRibbon1);
  cxSplitter2 = new QSplitter(Qt::Vertical, central);
  cxSplitter2->setObjectName("cxSplitter2");
  cxSplitter2->setHandleWidth(8);
  CreateSearchStrip();
  CreateCardArea(window, source, cards);
  cxSplitter2->addWidget(Panel1);
  cxSplitter2->addWidget(cxSplitter1);
  // Index 1 is the card area, so on resize it takes the extra height and the search strip keeps
  // its own.
  cxSplitter2->setStretchFactor(1, 1);
  // The 26 for the strip matches Panel1's minimum height.
  cxSplitter2->setSizes({26, 400});
  column->addWidget(cxSplitter2, 1);
  window.setCentralWidget(central);
  CreateStatusBar(window);
  NameForAssistiveTechnology(window);
  SetTabOrder();
}

void MainWindowUi::CreateActions(QMainWindow& window) {
  // Adding each action to the window makes its shortcut work while the window is active, even for
  // actions shown only in a menu. The loop over window.actions() below reaches each of them.
  const auto make = [&window](const char* name, const QString& caption, const QString& hint,
                              QIcon icon) {
    auto* action = new QAction(icon, caption, &window);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    window.addAction(action);
    return action;
  };
  btnSave = make("btnSave", QObject::tr("&Save"), QObject::tr("Save"),
                 CommandIcon("document-save", QStyle::SP_DialogSaveButton));
  btnPrint = make("btnPrint", QObject::tr("&Print"), QObject::tr("Print"),
                  CommandIcon("document-print", QStyle::SP_FileDialogContentsView));
  btnExportPdf = make("btnExportPdf", QObject::tr("Export to PDF"), QObject::tr("Export to PDF"),
                      CommandIcon("document-export", QStyle::SP_FileIcon));
  btnNew = make("btnNew", QObject::tr("&New"), QObject::tr("New"),
                CommandIcon("document-new", QStyle::SP_FileIcon));
  btnDelete = make("btnDelete", QObject::tr("&Delete"), QObject::tr("Delete"),
                   CommandIcon("edit-delete", QStyle::SP_TrashIcon));
  btnRename = make("btnRename", QObject::tr("&Rename"), QObject::tr("Rename"),
                   CommandIcon("edit-rename", QStyle::SP_FileLinkIcon));
  btnRename->setShortcut(Qt::Key_F2);
  btnFind = make("btnFind", QObject::tr("&Find"), QObject::tr("Find"),
                 CommandIcon("edit-find", QStyle::SP_FileDialogContentsView));
  btnFind->setShortcut(Qt::Key_F3);
  btnHistory = make("btnHistory", QObject::tr("&History"), QObject::tr("Earlier versions of the card"),
                    CommandIcon("document-open-recent", QStyle::SP_BrowserReload));
  // Ctrl+H lists the current card's versions, and Ctrl+Shift+H the deleted cards, beside it.
  btnHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  btnDeletedCards =
      make("btnDeletedCards", QObject::tr("Deleted Cards"), QObject::tr("Bring back deleted cards"),
           CommandIcon("user-trash", QStyle::SP_TrashIcon));
  btnDeletedCards->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
  dxBarLargeButton2 = make("dxBarLargeButton2", QObject::tr("Paste"), QObject::tr("Paste"),
                           CommandIcon("edit-paste", QStyle::SP_DialogApplyButton));
  btnCut = make("btnCut", QObject::tr("Cut"), QObject::tr("Cut"),
                CommandIcon("edit-cut", QStyle::SP_DialogDiscardButton));
  dxBarButton1 = make("dxBarButton1", QObject::tr("Copy"), QObject::tr("Copy"),
                      CommandIcon("edit-copy", QStyle::SP_FileDialogNewFolder));
  btnHelp = make("btnHelp", QObject::tr("&Help"), QObject::tr("Help"),
                 CommandIcon("help-contents", QStyle::SP_DialogHelpButton));
  dxBarLargeButton8 = make("dxBarLargeButton8", QObject::tr("&About"), QObject::tr("About"),
                           CommandIcon("help-about", QStyle::SP_MessageBoxInformation));
  btnExit = make("btnExit", QObject::tr("E&xit"), QObject::tr("Exit"),
                 CommandIcon("application-exit", QStyle::SP_DialogCloseButton));
  // The keys people reach for by habit, as the desktop binds them.
  btnNew->setShortcut(QKeySequence::New);
  btnSave->setShortcut(QKeySequence::Save);
  btnPrint->setShortcut(QKeySequence::Print);
  // Replaces the single F3 set above with two sequences. F3 stays first, so it is the primary one
  // shown.
  btnFind->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(QKeySequence::Find)});
  // Some platforms bind no key to Quit; Ctrl+Q is what users of this desktop expect.
  const QKeySequence quit(QKeySequence::Quit);
  // QKeySequence::Quit resolves to an empty sequence on a platform without a Quit key, and only
  // then is Ctrl+Q used.
  btnExit->setShortcut(quit.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quit);
  // Keys no other command, text box or desktop binding uses.
  btnExportPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  btnHelp->setShortcut(QKeySequence(QKeySequence::HelpContents));
  // F2 and F3 then fire from any widget of the window, the card body and the search box included.
  for (QAction* action : {btnRename, btnFind}) action->setShortcutContext(Qt::WindowShortcut);
  // Runs after every shortcut above is set, so each hint names the final keys. btnDelete's hint is
  // replaced later, in CreateCardArea.
  for (QAction* action : window.actions()) ShowKeysInHint(*action);
  // The access letters of the large buttons work from anywhere in the window.
  const std::pair<QAction*, QKeySequence> access_keys[] = {
      {btnSave, QKeySequence("Alt+S")},   {btnPrint, QKeySequence("Alt+P")},
      {btnNew, QKeySequence("Alt+N")},    {btnDelete, QKeySequence("Alt+D")},
      {btnRename, QKeySequence("Alt+R")}, {btnFind, QKeySequence("Alt+F")},
      {btnHelp, QKeySequence("Alt+H")},   {dxBarLargeButton8, QKeySequence("Alt+A")}};
  // Each letter matches the & letter in its action's caption. Activation triggers the action, so
  // the key runs the same handler as a click.
  for (const auto& [action, keys] : access_keys) {
    auto* shortcut = new QShortcut(keys, &window);
    QObject::connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
  }
}

void MainWindowUi::CreateRibbon(QMainWindow& window) {
  dxRibbon1 = new Ribbon(&window);
  dxRibbon1->setObjectName("dxRibbon1");
  // The application menu lists the file and card commands, Help and About, then Exit after a
  // separator.
  QMenu* menu = dxRibbon1->ApplicationMenu();
  for (QAction* action : {btnSave, btnPrint, btnExportPdf, btnNew, btnDelete, btnRename, btnHelp,
                          dxBarLargeButton8}) {
    menu->addAction(action);
  }
  menu->addSeparator();
  menu->addAction(btnExit);
  QWidget* home = dxRibbon1->AddTab(QObject::tr("Home"), "ribbonCards");
  RibbonGroup* file = dxRibbon1->AddGroup(home, QObject::tr("File"));
  file->AddLargeButton(btnSave);
  file->AddLargeButton(btnPrint);
  file->AddLargeButton(btnExportPdf);
  RibbonGroup* cards = dxRibbon1->AddGroup(home, QObject::tr("Cards"));
  for (QAction* action : {btnNew, btnDelete, btnRename, btnFind}) cards->AddLargeButton(action);
  RibbonGroup* clipboard = dxRibbon1->AddGroup(home, QObject::tr("Clipboard"));
  clipboard->AddLargeButton(dxBarLargeButton2);
  clipboard->AddSmallButtons({btnCut, dxBarButton1});
  RibbonGroup* font = dxRibbon1->AddGroup(home, QObject::tr("Font"));
  // The three font controls stack in one column with 2-pixel gaps. The font and colour boxes are
  // 106 wide, and the Size row is sized to match.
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
  size_layout->addWidget(new QLabel(QObject::tr("Size"), size_row));
  comboSize = new NamedComboBox(size_row);
  comboSize->setObjectName("comboSize");
  comboSize->setToolTip(QObject::tr("Size"));
  // Editable with NoInsert: a typed size can be used, but it is never added to the list of sixteen
  // sizes.
  comboSize->setEditable(true);
  comboSize->setInsertPolicy(QComboBox::NoInsert);
  comboSize->setFixedWidth(70);  // the row of "Size" and the box as wide as the boxes above
  comboSize->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28",
                       "36", "48", "72"});
  // Index -1 starts the box with no size chosen, rather than on its first entry, 8.
  comboSize->setCurrentIndex(-1);
  size_layout->addWidget(comboSize);
  for (QWidget* widget : std::initializer_list<QWidget*>{comboFont, comboColor, size_row})
    font_layout->addWidget(widget);
  font->AddWidget(font_column);
  // A tab of its own: the Home tab's groups already fill the window's default width.
  QWidget* history_tab = dxRibbon1->AddTab(QObject::tr("History"), "ribbonHistory");
  RibbonGroup* history = dxRibbon1->AddGroup(history_tab, QObject::tr("History"));
  for (QAction* action : {btnHistory, btnDeletedCards}) history->AddLargeButton(action);
  QWidget* help = dxRibbon1->AddTab(QObject::tr("Help"), "ribbonHelp");
  RibbonGroup* help_group = dxRibbon1->AddGroup(help, QObject::tr("Help"));
  help_group->AddLargeButton(btnHelp);
  help_group->AddLargeButton(dxBarLargeButton8);
  // The ribbon opens on Home, the first tab added.
  dxRibbon1->Tabs()->setCurrentIndex(0);
  // F10 and the Menu key open the application menu, as a menu bar's would.
  QToolButton* menu_button = dxRibbon1->ApplicationButton();
  // Both shortcuts have the window as parent, so they open the application button's menu from
  // anywhere in the window.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    auto* open_menu = new QShortcut(keys, &window);
    QObject::connect(open_menu, &QShortcut::activated, menu_button, &QToolButton::showMenu);
  }
  menu_button->setToolTip(QObject::tr("Application Menu (%1)")
                              .arg(QKeySequence(Qt::Key_F10).toString(QKeySequence::NativeText)));
  auto* home_tip = new QShortcut(QKeySequence("Alt+M"), &window);
  QTabWidget* tabs = dxRibbon1->Tabs();
  // Alt+M brings the ribbon back to the Home tab, index 0.
  QObject::connect(home_tip, &QShortcut::activated, tabs, [tabs] { tabs->setCurrentIndex(0); });
}

void MainWindowUi::CreateSearchStrip() {
  // Parented to cxSplitter2, which is why SetupUi creates the splitter before calling this.
  Panel1 = new QWidget(cxSplitter2);
  Panel1->setObjectName("Panel1");
  // The same 26 that SetupUi gives the strip, so the splitter cannot drag it smaller.
  Panel1->setMinimumHeight(26);
  auto* image = new QLabel(Panel1);
  image->setPixmap(CommandIcon("edit-find", QStyle::SP_FileDialogContentsView).pixmap(16, 16));
  image->setEnabled(false);
  // The strip has no layout, only fixed places: the icon at x 7, "Find:" at 28, the edit from 58
  // to 179 (58 + 121), "Look In:" at 192, and the combo from 239 to 360. Wider labels need these
  // numbers moved together.
  image->setGeometry(7, 2, 16, 16);
  auto* find_label = new QLabel(QObject::tr("Find:"), Panel1);
  find_label->move(28, 3);
  edtSearch = new QLineEdit(Panel1);
  edtSearch->setObjectName("edtSearch");
  edtSearch->setGeometry(58, 2, 121, 21);
  edtSearch->setStyleSheet("QLineEdit { border: 1px solid red; }");
  edtSearch->setClearButtonEnabled(true);
  find_label->setBuddy(edtSearch);
  auto* look_label = new QLabel(QObject::tr("Look In:"), Panel1);
  look_label->move(192, 3);
  comboSearch = new NamedComboBox(Panel1);
  comboSearch->setObjectName("comboSearch");
  comboSearch->setGeometry(239, 2, 121, 21);
  // Each choice carries the field it searches.
  comboSearch->addItem(QObject::tr("Card Names"), static_cast<int>(SearchField::kNames));
  comboSearch->addItem(QObject::tr("Card Contents"), static_cast<int>(SearchField::kContents));
  comboSearch->addItem(QObject::tr("Names and Contents"),
                       static_cast<int>(SearchField::kNamesAndContents));
  look_label->setBuddy(comboSearch);
}

void MainWindowUi::CreateCardArea(QMainWindow& /*window*/, TDataSource& source,
                                  TzebMemTable& cards) {
  cxSplitter1 = new QSplitter(Qt::Horizontal, cxSplitter2);
  cxSplitter1->setObjectName("cxSplitter1");
  cxSplitter1->setHandleWidth(8);
  // The body edits the kCardText field of the card the data source is on.
  memText = new CardBodyEditor(source, kCardText, cxSplitter1);
  memText->setObjectName("memText");
  gridNames = new QTableView(cxSplitter1);
  gridNames->setObjectName("gridNames");
  // The model has the view as parent, so it is destroyed with the view.
  gridNamesModel = new CardListModel(cards, gridNames);
  gridNames->setModel(gridNamesModel);
  gridNamesDelegate = new HitNameDelegate(gridNames);
  gridNames->setItemDelegate(gridNamesDelegate);
  // One whole row is selected at a time, and names cannot be edited in place in the list.
  gridNames->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridNames->setSelectionMode(QAbstractItemView::SingleSelection);
  gridNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridNames->verticalHeader()->hide();
  // With the row header hidden, this default sets each row's height: the font's height plus 4, so
  // a 13-pixel font gives 17-pixel rows.
  gridNames->verticalHeader()->setDefaultSectionSize(gridNames->fontMetrics().height() + 4);
  gridNames->horizontalHeader()->setStretchLastSection(true);
  // The list always sorts by name: its header offers nothing to click.
  gridNames->horizontalHeader()->setSectionsClickable(false);
  gridNames->setWordWrap(false);
  // Tab leaves the list instead of moving to another card.
  gridNames->setTabKeyNavigation(false);
  // The Delete key deletes the selected card, with its question, only here:
  // in the body it deletes characters.
  auto* delete_key =
      new QShortcut(QKeySequence::Delete, gridNames, nullptr, nullptr, Qt::WidgetShortcut);
  QObject::connect(delete_key, &QShortcut::activated, btnDelete, &QAction::trigger);
  // Overwrites the hint that ShowKeysInHint gave in CreateActions, so it must run after that step.
  // The hint names the Delete key and where it works.
  btnDelete->setToolTip(
      QObject::tr("Delete (%1 in the card list)")
          .arg(QKeySequence(QKeySequence::Delete).toString(QKeySequence::NativeText)));
  btnDelete->setStatusTip(btnDelete->toolTip());
  cxSplitter1->addWidget(memText);
  cxSplitter1->addWidget(gridNames);
  // The body, index 0, takes the extra width on resize, and the list keeps its own.
  cxSplitter1->setStretchFactor(0, 1);
  cxSplitter1->setSizes({400, 229});
}

void MainWindowUi::CreateStatusBar(QMainWindow& window) {
  QStatusBar* bar = window.statusBar();
  bar->setObjectName("dxRibbonStatusBar1");
  // Fixed at 23, which leaves room for the 21-high Stay On Top button.
  bar->setFixedHeight(23);
  // Left of the panels: how many cards a search lets through. A command's
  // hint covers it while the mouse is over the command.
  lblSearchCount = new QLabel(bar);
  lblSearchCount->setObjectName("lblSearchCount");
  // Stretch 1 gives the search count all the width the permanent widgets leave, and so pushes them
  // to the right.
  bar->addWidget(lblSearchCount, 1);
  lblUnsaved = new QLabel(QObject::tr("Unsaved changes"), bar);
  lblUnsaved->setObjectName("lblUnsaved");
  // Starts hidden, as a freshly built window has no changes.
  lblUnsaved->hide();
  bar->addPermanentWidget(lblUnsaved);
  lblCaps = new QLabel(QObject::tr("CAPS"), bar);
  lblNum = new QLabel(QObject::tr("NUM"), bar);
  lblScroll = new QLabel(QObject::tr("SCRL"), bar);
  // Permanent panels stay visible while a command's hint is shown.
  for (QLabel* label : {lblCaps, lblNum, lblScroll}) {
    // Disabled means off, which is what the panels show until LockKeyPanels first learns the keys'
    // state.
    label->setEnabled(false);
    bar->addPermanentWidget(label);
  }
  btnStayOnTop = new QPushButton(QObject::tr("Stay On Top"), bar);
  btnStayOnTop->setObjectName("btnStayOnTop");
  btnStayOnTop->setFixedSize(75, 21);
  // Tab reaches it; a click leaves the keyboard where it was.
  btnStayOnTop->setFocusPolicy(Qt::TabFocus);
  // Pressed while the window stays on top; the handler sets the state.
  btnStayOnTop->setCheckable(true);
  const QKeySequence stay_on_top_keys(Qt::CTRL | Qt::Key_T);
  auto* stay_on_top_key = new QShortcut(stay_on_top_keys, &window);
  // Ctrl+T goes through click(), which for a checkable button toggles the check and then emits
  // clicked. The keyboard and the mouse thus reach the same handler, which then sets the real
  // state.
  QObject::connect(stay_on_top_key, &QShortcut::activated, btnStayOnTop, &QPushButton::click);
  btnStayOnTop->setToolTip(
      QObject::tr("Stay On Top (%1)").arg(stay_on_top_keys.toString(QKeySequence::NativeText)));
  bar->addPermanentWidget(btnStayOnTop);
}

void MainWindowUi::NameForAssistiveTechnology(QMainWindow& window) {
  const std::pair<QWidget*, QString> names[] = {
      {dxRibbon1, QObject::tr("Ribbon")},
      {dxRibbon1->ApplicationButton(), QObject::tr("Application Menu")},
      {comboFont, QObject::tr("Font")},
      {comboColor, QObject::tr("Font Colour")},
      {comboSize, QObject::tr("Font Size")},
      {Panel1, QObject::tr("Search Bar")},
      {edtSearch, QObject::tr("Find")},
      {comboSearch, QObject::tr("Look In")},
      {cxSplitter1, QObject::tr("Cards")},
      {memText, QObject::tr("Card Body")},
      {gridNames, QObject::tr("Card List")},
      {window.statusBar(), QObject::tr("Status Bar")},
      {lblSearchCount, QObject::tr("Search Count")},
      {lblCaps, QObject::tr("Caps Lock")},
      {lblNum, QObject::tr("Num Lock")},
      {lblScroll, QObject::tr("Scroll Lock")}};
  // Runs after every Create step, since each widget named here must already exist.
  for (const auto& [widget, name] : names) widget->setAccessibleName(name);
  // The boxes one types into take the focus in their line edits.
  comboFont->lineEdit()->setAccessibleName(comboFont->accessibleName());
  comboSize->lineEdit()->setAccessibleName(comboSize->accessibleName());
  // Copies the tooltip set in CreateRibbon, so the description also names F10.
  dxRibbon1->ApplicationButton()->setAccessibleDescription(
      dxRibbon1->ApplicationButton()->toolTip());
  edtSearch->setAccessibleDescription(QObject::tr("Shows only the cards that hold the typed text"));
  // The line edit's own clear button, which Qt makes without a name.
  if (auto* clear = edtSearch->findChild<QToolButton*>())
    clear->setAccessibleName(QObject::tr("Clear Search"));
}

// Through the card area, the search bar, the ribbon's controls, then the status bar.
void MainWindowUi::SetTabOrder() {
  QWidget* const order[] = {
      memText,   gridNames,  edtSearch, comboSearch, dxRibbon1->ApplicationButton(),
      comboFont, comboColor, comboSize, btnStayOnTop};
  // Links each widget to the next: 9 widgets give 8 links, from memText to gridNames through to
  // comboSize to btnStayOnTop. Starting at 1, a list of one widget would make no links.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace notavo
