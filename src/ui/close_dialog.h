#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace notavo {

// TfrmClose: asks whether to save unsaved changes before the window closes.
// Results: mrYes, mrNo, or mrCancel (also Esc and the close box).
class TfrmClose : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmClose(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QPushButton* btnYes;
  QPushButton* btnNo;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace notavo
