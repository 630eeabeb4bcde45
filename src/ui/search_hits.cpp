/*
 * Maps the search's hits, which it finds in the UTF-8 bytes of the text, back to the UTF-16
 * positions Qt counts, through a table of each character's first unit.
 */
#include "ui/search_hits.h"

#include "query/search_pattern.h"
#include "text/utf8.h"
#include "ui/text_edge.h"

namespace notavo {

std::vector<SearchHit> FindSearchHits(QStringView haystack, const SearchPattern* search) {
  std::vector<SearchHit> hits;
  if (search == nullptr) return hits;
  const std::string text = FromQString(haystack.toString());
  // The UTF-16 position of each character's first byte, and of the end.
  std::vector<qsizetype> units(text.size() + 1, 0);
  qsizetype unit = 0;
  for (size_t position = 0; position < text.size();) {
    units[position] = unit;
    // For "aé😀", bytes 0, 1 and 3 map to units 0, 1 and 2, and the end at byte 7 maps to unit 4.
    unit += NextCharacter(text, position) > 0xFFFF ? 2 : 1;
  }
  units[text.size()] = unit;
  for (const SearchPattern::Hit& hit : search->HitsIn(text)) {
    hits.push_back({units[hit.start], units[hit.end] - units[hit.start]});
  }
  return hits;
}

}  // namespace notavo
