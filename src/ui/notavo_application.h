#pragma once

#include <QApplication>

namespace notavo {

// The program's application object. It names the application (and nothing
// else: a display name would be appended to every dialog's caption on X11)
// and sets the icon theme the commands fall back on. Keys with Alt or Ctrl
// that no command takes type nothing anywhere (StrayLetterFilter), and
// drop-down boxes are announced by what they are for (NamedComboBox).
// Every event passes through notify, so it is the last place an error can be
// caught before it would end the program:
// an error that a handler let through is shown in the error box and the
// program waits for the next event. Handlers that can say more about their
// failure keep their own guards.
class NotavoApplication : public QApplication {
  Q_OBJECT

 public:
  NotavoApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an error that reached the top of an event in the error box of the
// active window (or with no parent when there is none). An abort is silent.
void ShowUnhandledError(std::exception_ptr error);

}  // namespace notavo
