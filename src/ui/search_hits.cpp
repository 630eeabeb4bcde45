#include "ui/search_hits.h"

#include "cards/card_commands.h"
#include "ui/text_edge.h"

namespace notavo {
namespace {

char16_t FoldAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

bool MatchesAt(QStringView haystack, qsizetype at, QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (FoldAscii(haystack[at + i].unicode()) != FoldAscii(text[i].unicode())) return false;
  }
  return true;
}

}  // namespace

bool IsPlainSearchText(QStringView text) {
  return CardCommands::IsPlainSearchText(FromQString(text.toString()));
}

std::vector<qsizetype> FindSearchHits(QStringView haystack, QStringView text) {
  std::vector<qsizetype> hits;
  if (text.isEmpty()) return hits;
  for (qsizetype at = 0; at + text.size() <= haystack.size();) {
    if (MatchesAt(haystack, at, text)) {
      hits.push_back(at);
      at += text.size();
    } else {
      ++at;
    }
  }
  return hits;
}

}  // namespace notavo
