#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace notavo {

// TfrmDlgYesNo: asks whether the backup data file should replace one that is
// missing or damaged. Results: mrYes, mrNo, or mrCancel for the close box.
class TfrmDlgYesNo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmDlgYesNo(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* btnYes;
  QPushButton* btnNo;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace notavo
