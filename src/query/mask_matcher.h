#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace notavo {

// A LIKE pattern turned into matcher states, to test many values against it.
//
// Pattern: '*' any run of characters (also none), '?' exactly one character (a
// '?' right after a '*' is dropped), "[...]" one character of a set, "[!...]"
// one character outside it, with ranges such as a-z; anything else stands for
// itself. Letters a-z match without regard to case, all other bytes exactly.
// The pattern covers the whole value; value and pattern end at their first NUL.
class MaskMatcher {
 public:
  // Raises EMaskException "'%s' is an invalid mask at (%d)" for an unclosed or
  // empty set, a range without a start, or more than 30 states after a '*'.
  explicit MaskMatcher(std::string_view pattern);

  bool Matches(std::string_view value) const;

 private:
  // One character test; the bitset answers for every byte of the value.
  struct State {
    std::bitset<256> accepts;
    bool is_literal = false;
    char upper = 0;  // a literal's two spellings, for the substring search
    char lower = 0;
  };
  // A run of states that must match side by side; a floating run may start
  // anywhere at or after the end of the previous one.
  struct Run {
    size_t first_state = 0;
    size_t length = 0;
    bool floating = false;
  };

  // Two literal states of a run, `offset` places apart.
  struct LiteralPair {
    const State& first;
    const State& last;
    size_t offset;
  };

  bool RunMatchesAt(const Run& run, std::string_view value, size_t position) const;
  size_t FindRun(const Run& run, std::string_view value, size_t from) const;
  // The first place from `from` to last_start where both states of the pair hold.
  static size_t NextPairAt(const LiteralPair& pair, std::string_view value, size_t from,
                           size_t last_start);
  bool MatchesWithin(std::string_view value, size_t& match_end) const;

  std::vector<State> states_;
  std::vector<Run> runs_;
  bool end_floating_ = false;
};

// Whether the value matches the pattern; raises as MaskMatcher does.
bool MatchMask(std::string_view value, std::string_view pattern);

}  // namespace notavo
