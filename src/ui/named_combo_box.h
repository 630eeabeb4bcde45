#pragma once

#include <QComboBox>

namespace notavo {

// On Linux Qt gives a drop-down box its current choice as its accessible
// name ("Black", "Card Names"), so a screen reader cannot say what the box
// is for. Once NameComboBoxesByPurpose is installed, a box of a class
// derived from QComboBox (this one, a font box, a colour box) is announced
// by its accessible name when it has one, its current choice as its value.
// Plain QComboBox objects keep Qt's own interface.
class NamedComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
};

void NameComboBoxesByPurpose();

}  // namespace notavo
