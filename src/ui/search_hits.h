#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace notavo {

// Where a search's text occurs in a name or a body, found the way the search
// matches: letters a-z without regard to case, every other character as it
// is. Used to show the hits, never to decide which cards match.

// Whether the text is a plain piece of text as the search reads it
// (CardCommands::IsPlainSearchText).
bool IsPlainSearchText(QStringView text);

// The start of every occurrence of the text, in order, not overlapping; none
// for an empty text.
std::vector<qsizetype> FindSearchHits(QStringView haystack, QStringView text);

}  // namespace notavo
