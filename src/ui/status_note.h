#pragma once

class QStatusBar;
class QString;

namespace notavo {

// Shows a note in the status bar, or clears it when empty. The bar draws its
// message itself, which a screen reader never hears, so the note is also the
// bar's accessible description.
void ShowStatusNote(QStatusBar& status_bar, const QString& note);

}  // namespace notavo
