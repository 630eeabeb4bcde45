#pragma once

#include <QObject>

namespace notavo {

// Keeps a key pressed with Alt or Ctrl from typing its letter into a text
// box when no command took it: such a key is a command the user reached
// for, and a letter it left in a card would be saved with the card. Keys
// that are commands (shortcuts, access letters) never reach it; the text
// boxes' own keys (Ctrl+A, Ctrl+Z) still work. AltGr reaches programs on
// X11 and Wayland without Alt or Ctrl, so its letters are typed as ever.
class StrayLetterFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace notavo
