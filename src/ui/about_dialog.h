#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace notavo {

// TfrmAbout: the program's name and version, what it is, and where the
// cards are stored. OK or the close box closes it; Esc does not, as the box
// has no cancel button.
class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  QLabel* lblVersion;
  QLabel* lblDescription;
  // "Your cards are stored in <data file>."; set before the box is shown.
  QLabel* lblDataFile;
  QPushButton* Button1;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

inline constexpr const char* kVersionLine = "Torvane Notavo 3.23";

}  // namespace notavo
