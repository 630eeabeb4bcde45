/*
 * Puts a note in the status bar and in its accessible description; an empty note clears the
 * message.
 */
#include "ui/status_note.h"

#include <QStatusBar>

namespace notavo {

void ShowStatusNote(QStatusBar& status_bar, const QString& note) {
  if (note.isEmpty()) {
    status_bar.clearMessage();
  } else {
    status_bar.showMessage(note);
  }
  status_bar.setAccessibleDescription(note);
}

}  // namespace notavo
