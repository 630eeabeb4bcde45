#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/value_characters.h"

namespace notavo {

class AsciiFoldedFinder;
class MaskMatcher;

// A search text, read once, to be looked for in many values (names, bodies).
//
// The text is looked for as it is typed, anywhere in a value, in any letter
// case and any canonically equivalent spelling (text/search_form.h), except
// for three characters: '*' stands for any run of characters (also none), '?'
// for one character as a reader sees it (a letter with its accents, an emoji),
// and a '[' with a ']' after at least one character gives one character of a
// set: "[abc]", ranges such as "[a-z]" or "[а-я]" (by code point), "[!...]"
// for one outside the set. A '[' without its ']' is itself, and so are quotes,
// '%', '_' and everything else. A match begins and ends between characters as
// a reader sees them: "e" is not found in é, however it is spelled.
//
// Safe to use from several threads at once.
class SearchPattern {
 public:
  // A match, as byte offsets of the value: [start, end).
  struct Hit {
    size_t start = 0;
    size_t end = 0;
    bool operator==(const Hit&) const = default;
  };

  // Raises ESearchTextTooComplex for more than kMaxStarGroups groups of stars
  // between other characters of the text.
  explicit SearchPattern(std::string_view text);
  ~SearchPattern();
  SearchPattern(const SearchPattern&) = delete;
  SearchPattern& operator=(const SearchPattern&) = delete;

  static constexpr int kMaxStarGroups = 28;

  const std::string& Text() const { return text_; }

  // Whether the value (UTF-8) holds a match.
  bool FoundIn(std::string_view value) const;
  // The same, told what is known of the value's characters; kUnknown is
  // replaced by what they are.
  bool FoundIn(std::string_view value, ValueCharacters& characters) const;
  // Every match in the value, leftmost first, none overlapping another. None
  // for a text of stars alone, which finds every value but no piece of it.
  std::vector<Hit> HitsIn(std::string_view value) const;

  // Whether every value that holds this text also holds `before`'s: both are
  // plain pieces of text (no wildcard, no set), and this text holds `before`'s.
  bool Narrows(const SearchPattern& before) const;

  // The compiled text, named here for the matching code; not for callers.
  struct State;
  using Run = std::vector<State>;

 private:
  bool FoundInSearchForm(std::u32string_view value) const;
  // The search for values it applies to as a byte mask (ASCII, or characters
  // that leave ASCII alone).
  bool FoundAsMask(std::string_view value) const;
  // For values whose characters all keep to themselves: their search form,
  // character by character, without the full rule's steps.
  bool FoundCharacterByCharacter(std::string_view value) const;
  // For a text of one piece that starts beyond ASCII: the same, looking
  // only at the places where its first character stands.
  bool FoundAtFirstCharacterSpellings(std::string_view value) const;
  bool PieceStandsAt(std::string_view value, size_t place) const;

  std::string text_;
  std::vector<Run> runs_;  // separated by stars, each found after the one before
  bool has_wildcards_ = false;
  bool has_non_ascii_letters_ = false;  // a literal beyond ASCII in the search form
  // The same search for values of ASCII alone, where the search form is a-z
  // folding and every byte a character; none where a set needs the full rule.
  std::unique_ptr<const MaskMatcher> ascii_matcher_;
  // The search typed most, one piece of ASCII text and no wildcard, gets a
  // search of its own that reads the value as fast as memory gives it.
  std::unique_ptr<const AsciiFoldedFinder> ascii_piece_;
  // A text of one piece that starts beyond ASCII, as "ГОРОД": every spelling
  // (in UTF-8) of its first character among the characters that keep to
  // themselves. A value holds a match only where one of them stands, so
  // only the characters there are read one by one.
  std::vector<AsciiFoldedFinder> first_character_spellings_;
  // Only ASCII literals and stars: the mask also serves a value whose
  // characters beyond ASCII all leave its ASCII alone (LeavesAsciiAlone).
  bool ascii_literals_only_ = false;
};

}  // namespace notavo
