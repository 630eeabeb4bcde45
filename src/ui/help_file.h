#pragma once

#include <QString>

class QWidget;

namespace notavo {

// Opens the configured help file in the desktop's program for it, or, when
// that file is not there, the manual that ships with the program (beside it
// in a build, under share/doc when installed). What cannot be opened is said
// in the error box.
void OpenHelp(const QString& configured_help_file, QWidget* parent);

}  // namespace notavo
