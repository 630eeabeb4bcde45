#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace notavo {

// TfrmAbout: the program's name and version. OK or the close box closes it;
// Esc does not, as the box has no cancel button.
class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  QLabel* lblVersion;
  QPushButton* Button1;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

inline constexpr const char* kVersionLine = "Torvane Notavo 3.23";

}  // namespace notavo
