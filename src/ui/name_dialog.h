#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace notavo {

// TfrmName: asks for a card's name. OK applies the card name rules
// (cards/card_name.h): trims the name and refuses an empty one or one another
// card has; the name the command started from (OldCardName) passes without
// the test.
class TfrmName : public QDialog {
  Q_OBJECT

 public:
  using NameExists = std::function<bool(const QString& name)>;

  explicit TfrmName(QWidget* parent = nullptr);

  void SetNameExists(NameExists test) { name_exists_ = std::move(test); }
  QString OldCardName;
  QLineEdit* edtNew;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OKBtnClick();

  NameExists name_exists_;
};

}  // namespace notavo
