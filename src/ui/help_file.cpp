/*
 * Decides which help file to open, preferring the configured path and otherwise looking for a
 * manual near the executable. It then hands the file to the desktop's opener and reports any
 * failure in the error box.
 */
#include "ui/help_file.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "ui/message_box.h"

namespace notavo {

namespace {

QString ShippedManual() {
  const QDir program(QCoreApplication::applicationDirPath());
  // Tried in order, and the first regular file wins, so a manual beside the program comes before
  // the one under share/doc.
  for (const QString& candidate : {program.filePath("manual.html"),
                                   program.filePath("../share/doc/torvane-notavo/manual.html")}) {
    if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
  }
  return {};
}

}  // namespace

void OpenHelp(const QString& configured_help_file, QWidget* parent) {
  QString path = configured_help_file;
  // An empty path or a directory also fails isFile and leads to the fallback.
  if (!QFileInfo(path).isFile()) {
    const QString manual = ShippedManual();
    if (manual.isEmpty()) {
      // Names the configured path, not the places searched.
      ShowError(parent, QObject::tr("The help file %1 was not found").arg(path));
      return;
    }
    path = manual;
  }
  // openUrl returns false when nothing on the desktop accepts the file.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    ShowError(parent, QObject::tr("No program is set up to open the help file %1").arg(path));
}

}  // namespace notavo
