#include "ui/notavo_application.h"

#include "table/errors.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

namespace notavo {

NotavoApplication::NotavoApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(kApplicationTitle);
}

bool NotavoApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowUnhandledError(std::current_exception());
    return false;
  }
}

void ShowUnhandledError(std::exception_ptr error) {
  // The box runs its own event loop; an error inside it lands here again and
  // gets a box of its own, so none is ever lost or thrown on.
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
  } catch (const std::exception& failure) {
    ShowError(QApplication::activeWindow(), ToQString(failure.what()));
  } catch (...) {
    ShowError(QApplication::activeWindow(), QStringLiteral("Unknown error"));
  }
}

}  // namespace notavo
