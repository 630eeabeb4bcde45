#pragma once

#include <QStringView>
#include <vector>

namespace notavo {

class SearchPattern;

// A place where the search found its text, in UTF-16 units as Qt counts them.
struct SearchHit {
  qsizetype start = 0;
  qsizetype length = 0;
};

// Where the search finds its text in a name or a body, by the search's own
// matching, so that what is marked is what made the card match: in order,
// none overlapping another; none without a search.
std::vector<SearchHit> FindSearchHits(QStringView haystack, const SearchPattern* search);

}  // namespace notavo
