#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace notavo {

// A LIKE pattern turned into matcher states, to test many values against it.
//
// Pattern: '*' any run of characters (also none), '?' exactly one character (a
// '?' right after a '*' is dropped), "[...]" one character of a set, "[!...]"
// one character outside it, with ranges such as a-z or а-я (by code point);
// anything else stands for itself. Letters a-z match without regard to case,
// all other characters exactly. The pattern covers the whole value; value and
// pattern are UTF-8 and end at their first NUL.
//
// A pattern of literals and '*' matches byte for byte (the bytes of a UTF-8
// character are found only where that character is); one with '?' or a set
// steps through a value beyond ASCII character by character.
class MaskMatcher {
 public:
  // Raises EMaskException "'%s' is an invalid mask at (%d)" for an unclosed or
  // empty set, a range without a start, or more than 30 states after a '*';
  // the position counts characters.
  explicit MaskMatcher(std::string_view pattern);

  bool Matches(std::string_view value) const;

  // The compiled pattern, named here for the matching code beside the
  // constructor; not for callers.

  // One test of a byte; the bitset answers for every byte of the value.
  struct ByteState {
    std::bitset<256> accepts;
    bool is_literal = false;
    char upper = 0;  // a literal's two spellings, for the substring search
    char lower = 0;
  };
  // One test of a character.
  struct CharacterState {
    enum class Kind : uint8_t { kLiteral, kAny, kSet };
    Kind kind = Kind::kAny;
    char32_t literal = 0;                                // upper case for a-z
    std::vector<std::pair<char32_t, char32_t>> members;  // ranges, upper case for a-z
    bool negate = false;

    bool Accepts(char32_t c) const;
  };
  // A run of states that must match side by side; a floating run may start
  // anywhere at or after the end of the previous one.
  struct Run {
    size_t first_state = 0;
    size_t length = 0;
    bool floating = false;
  };
  template <typename State>
  struct Program {
    std::vector<State> states;
    std::vector<Run> runs;
  };

 private:
  bool MatchesCharacters(std::string_view value) const;

  Program<ByteState> bytes_;
  Program<CharacterState> characters_;
  bool has_character_classes_ = false;  // a '?' or a set
  bool end_floating_ = false;
};

// Whether the value matches the pattern; raises as MaskMatcher does.
bool MatchMask(std::string_view value, std::string_view pattern);

}  // namespace notavo
