/*
 * Converts between the engine's UTF-8 strings and QString, and between file paths and QString by
 * Qt's file-name encoding, passing each size so that zero bytes inside are kept.
 */
#include "ui/text_edge.h"

#include <QFile>

namespace notavo {

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString PathToQString(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQString(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace notavo
