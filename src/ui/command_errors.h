#pragma once

#include <exception>

#include "table/errors.h"
#include "ui/message_box.h"
#include "ui/text_edge.h"

class QWidget;

namespace notavo {

// Runs a command the user started. An error it raises is shown in the error
// box over `parent` and the window goes on waiting for the next event; EAbort,
// the silent error, shows nothing.
template <typename Command>
void RunShowingErrors(QWidget* parent, Command&& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ShowError(parent, ToQString(error.what()));
  }
}

}  // namespace notavo
