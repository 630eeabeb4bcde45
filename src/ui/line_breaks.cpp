/*
 * Lists the kind of every line break in a text, in order, and turns a kind back into its
 * characters.
 */
#include "ui/line_breaks.h"

namespace notavo {

std::vector<LineBreak> LineBreaksOf(const QString& text) {
  std::vector<LineBreak> breaks;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar character = text.at(i);
    if (character == u'\n') {
      breaks.push_back(LineBreak::kLf);
    } else if (character == u'\r') {
      // A CR directly followed by LF counts as one CrLf break and the LF is skipped, so
      // "a\r\nb\rc" gives CrLf then Cr.
      if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
        breaks.push_back(LineBreak::kCrLf);
        ++i;
      } else {
        breaks.push_back(LineBreak::kCr);
      }
    } else if (character == QChar::ParagraphSeparator) {
      breaks.push_back(LineBreak::kParagraphSeparator);
    }
  }
  return breaks;
}

QString LineBreakText(LineBreak line_break) {
  switch (line_break) {
    case LineBreak::kCrLf:
      return QStringLiteral("\r\n");
    case LineBreak::kCr:
      return QStringLiteral("\r");
    case LineBreak::kParagraphSeparator:
      return QString(QChar::ParagraphSeparator);
    case LineBreak::kLf:
      // Lf, and any value not listed, falls through to "\n".
      break;
  }
  return QStringLiteral("\n");
}

}  // namespace notavo
