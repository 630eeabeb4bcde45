#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/characters_by_block.h"

namespace notavo {

// The form in which the search compares texts, so that texts a reader takes
// for the same are the same: letter case folded in every script (Unicode's
// full case folding, so "STRASSE" and "straße" meet) and canonically
// equivalent spellings made one, composed (e + U+0301 is é). The search's
// matching and its marking of hits both go through here, and so cannot
// disagree about what was found.

// Where the pieces of a text's search form came from in the text itself.
class SearchFormOrigin {
 public:
  SearchFormOrigin();
  ~SearchFormOrigin();
  SearchFormOrigin(SearchFormOrigin&&) noexcept;
  SearchFormOrigin& operator=(SearchFormOrigin&&) noexcept;

  // The byte offset in the text where the piece of the search form that
  // begins at `offset` (a byte offset in the search form) begins, and where
  // the piece that ends at `end` ends. A hit found in the search form covers
  // [StartInText(start), EndInText(end)) of the text.
  size_t StartInText(size_t offset) const;
  size_t EndInText(size_t end) const;

 private:
  friend std::string ToSearchForm(std::string_view text, SearchFormOrigin& origin);
  struct Changes;
  std::unique_ptr<Changes> changes_;  // none: every offset is its own
};

// The text (UTF-8) in its search form. A text of ASCII alone takes a quick
// way: only A-Z changes.
std::string ToSearchForm(std::string_view text);
std::string ToSearchForm(std::string_view text, SearchFormOrigin& origin);

// Whether the character gives its search form no ASCII and, wherever it
// stands, leaves the ASCII beside it as it is (no accent to join to a letter
// before it): a text whose characters beyond ASCII all do has the ASCII of
// its search form where the text itself has it, a-z folded.
bool LeavesAsciiAlone(char32_t c);

// The search forms of the characters that keep to themselves: a character
// keeps to itself when its search form is one character, and the same
// wherever the character stands (no accent of its own moves past the
// character before it, and composition never joins it to that character). A
// text of such characters (and ASCII) has for its search form their forms one
// by one, so it needs none of the steps above: that is the way a search takes
// through most Cyrillic, Greek, Polish or Chinese.
class SearchFormsKeptToThemselves {
 public:
  // Shared by every thread; each form is worked out by the search form
  // itself, a block of characters at a time, when first asked for.
  static const SearchFormsKeptToThemselves& Table();

  // The character's search form; 0 when it does not keep to itself, and for
  // every character beyond the first 64K.
  char32_t Of(char32_t c) const {
    return c < CharactersByBlock<char32_t>::kCovered ? forms_.Of(c) : 0;
  }

 private:
  SearchFormsKeptToThemselves();
  CharactersByBlock<char32_t> forms_;
};

// Whether the character at `position` starts a character as a reader sees it:
// not a combining mark, nor an emoji modifier or a joiner, nor what a joiner
// joins to the character before. The start and the end of the text count.
bool StartsSeenCharacter(std::u32string_view text, size_t position);

}  // namespace notavo
