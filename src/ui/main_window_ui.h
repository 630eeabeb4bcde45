#pragma once

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QSplitter;
class QTableView;
class QWidget;

namespace notavo {

class CardBodyEditor;
class CardListModel;
class ColorBox;
class HitNameDelegate;
class Ribbon;
class TDataSource;
class TzebMemTable;

// The widgets of the main window by their names, built the way a Designer
// form's Ui struct is: SetupUi makes the whole widget tree under the window
// (ribbon, search strip, card body and card list, status bar), with captions,
// hints, sizes, tab order and keys, and fills in the pointers. It connects no
// handler. Every widget belongs to the window through Qt's parent chain; the
// pointers are valid as long as the window.
struct MainWindowUi {
  // The body editor and the card list are bound to the cards through the
  // source; both must outlive the window.
  void SetupUi(QMainWindow& window, TDataSource& source, TzebMemTable& cards);

  Ribbon* dxRibbon1 = nullptr;
  QAction* btnSave = nullptr;
  QAction* btnPrint = nullptr;
  QAction* btnExportPdf = nullptr;
  QAction* btnNew = nullptr;
  QAction* btnDelete = nullptr;
  QAction* btnRename = nullptr;
  QAction* btnFind = nullptr;
  QAction* btnHistory = nullptr;
  QAction* btnDeletedCards = nullptr;
  QAction* dxBarLargeButton2 = nullptr;  // Paste
  QAction* btnCut = nullptr;
  QAction* dxBarButton1 = nullptr;  // Copy
  QAction* btnHelp = nullptr;
  QAction* dxBarLargeButton8 = nullptr;  // About
  QAction* btnExit = nullptr;
  QFontComboBox* comboFont = nullptr;
  ColorBox* comboColor = nullptr;
  QComboBox* comboSize = nullptr;
  QWidget* Panel1 = nullptr;
  QLineEdit* edtSearch = nullptr;
  QComboBox* comboSearch = nullptr;
  QSplitter* cxSplitter2 = nullptr;
  QSplitter* cxSplitter1 = nullptr;
  CardBodyEditor* memText = nullptr;
  QTableView* gridNames = nullptr;
  CardListModel* gridNamesModel = nullptr;
  HitNameDelegate* gridNamesDelegate = nullptr;
  QPushButton* btnStayOnTop = nullptr;
  QLabel* lblSearchCount = nullptr;
  // "Unsaved changes", shown while there are any.
  QLabel* lblUnsaved = nullptr;
  QLabel* lblCaps = nullptr;
  QLabel* lblNum = nullptr;
  QLabel* lblScroll = nullptr;

 private:
  void CreateActions(QMainWindow& window);
  void CreateRibbon(QMainWindow& window);
  void CreateSearchStrip();
  void CreateCardArea(QMainWindow& window, TDataSource& source, TzebMemTable& cards);
  void CreateStatusBar(QMainWindow& window);
  // Names and descriptions for screen readers, and the order of Tab.
  void NameForAssistiveTechnology(QMainWindow& window);
  void SetTabOrder();
};

}  // namespace notavo
