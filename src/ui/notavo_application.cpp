#include "ui/notavo_application.h"

#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

#include "table/errors.h"
#include "ui/message_box.h"
#include "ui/named_combo_box.h"
#include "ui/stray_letter_filter.h"
#include "ui/text_edge.h"

namespace notavo {

NotavoApplication::NotavoApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(kApplicationTitle);
  // The commands' pictures come from the desktop's icon theme; where it
  // lacks one (or on a bare window manager, which has none) from Breeze,
  // which scripts/install-deps installs, so no command borrows another's.
  QIcon::setFallbackThemeName(QStringLiteral("breeze"));
  // A platform without any theme (offscreen, some minimal ones) gets Breeze
  // as its theme, since a fallback applies only behind a theme, and looks
  // where the desktop's themes are installed.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("breeze"));
  QStringList search_paths = QIcon::themeSearchPaths();
  for (const QString& data :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    if (!search_paths.contains(data + "/icons")) search_paths << data + "/icons";
  }
  QIcon::setThemeSearchPaths(search_paths);
  installEventFilter(new StrayLetterFilter(this));
  NameComboBoxesByPurpose();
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
