#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace notavo {

// TfrmConfirm: the delete question. Yes closes with OK, No with Cancel.
class TfrmConfirm : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmConfirm(QWidget* parent = nullptr);

  QLabel* lblConfirm;
  QPushButton* cmdYes;
  QPushButton* cmdNo;
};

}  // namespace notavo
