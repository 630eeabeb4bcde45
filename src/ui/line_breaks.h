#pragma once

#include <QString>
#include <vector>

namespace notavo {

// The kinds of line break a body may hold, as the editor splits a text into
// lines: CR LF counts as one break, a lone CR and a lone LF as one each.
enum class LineBreak { kLf, kCrLf, kCr, kParagraphSeparator };

// The breaks of the text in order; a text of n breaks has n + 1 lines.
std::vector<LineBreak> LineBreaksOf(const QString& text);

QString LineBreakText(LineBreak line_break);

}  // namespace notavo
