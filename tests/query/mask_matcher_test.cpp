/*
 * Tests MatchMask and MaskMatcher, which match a mask against a whole UTF-8 value: * matches any
 * run, ? one character, and brackets a set, a range or a negated set, with only a-z folded for
 * case. A table of fixed cases pins single rules. A second table pins the error text and the
 * character position given for malformed masks and for too many skip states, and a limit test
 * shows that thirty are accepted. A backtracking ReferenceMatcher is then run against MatchMask on
 * thousands of random patterns and values from fixed seeds, and the two must agree on every
 * answer.
 */
#include "query/mask_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "query/query_errors.h"
#include "text/character_rules.h"
#include "text/utf8.h"

namespace notavo {
namespace {

// One row of the table: whether value matches pattern. operator<< names the row in gtest output.
struct MatchCase {
  std::string value;
  std::string pattern;
  bool matches;
  friend std::ostream& operator<<(std::ostream& out, const MatchCase& c) {
    return out << c.value << " LIKE " << c.pattern;
  }
};

class MatchMaskCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchMaskCases, Matches) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(MatchMask(c.value, c.pattern), c.matches)
      << "value '" << c.value << "' pattern '" << c.pattern << "'";
}

INSTANTIATE_TEST_SUITE_P(
    MaskMatcher, MatchMaskCases,
    ::testing::Values(
        // Stars, literals and letter case.
        MatchCase{"Table", "*AB*", true}, MatchCase{"CAB", "*ab*", true},
        MatchCase{"Acme", "*ab*", false}, MatchCase{"abc", "abc", true},
        MatchCase{"abcd", "abc", false}, MatchCase{"xabc", "abc", false},
        MatchCase{"aXbXc", "a*b*c", true}, MatchCase{"abc", "a*b*c*d", false},
        MatchCase{"abab", "*ab", true}, MatchCase{"abba", "*ab", false}, MatchCase{"", "", true},
        MatchCase{"a", "", false}, MatchCase{"", "*", true},
        // Only a-z fold: accented letters and other bytes must be equal.
        MatchCase{"Ä", "*ä*", false}, MatchCase{"ä", "*ä*", true}, MatchCase{"xÄy", "*Ä*", true},
        MatchCase{"50%", "*50%*", true}, MatchCase{"50x", "*50%*", false},
        MatchCase{"abc", "a_c", false}, MatchCase{"a_c", "A_C", true},
        // '?' needs a character, and is dropped right after a star.
        MatchCase{"", "*?*", true}, MatchCase{"", "?", false}, MatchCase{"Ba", "*a?*", false},
        MatchCase{"Bab", "*a?*", true}, MatchCase{"ab", "ab?", false},
        MatchCase{"abc", "*?c", true}, MatchCase{"c", "*?c", true},
        // Sets, negated sets and ranges; a range's start stays for the next range.
        MatchCase{"xBx", "*[b]*", true}, MatchCase{"xbx", "*[B]*", true},
        MatchCase{"ac", "*[b]*", false}, MatchCase{"b", "[a-c]", true},
        MatchCase{"d", "[a-c]", false}, MatchCase{"e", "[a-c-e]", true},
        MatchCase{"z", "[!a-y]", true}, MatchCase{"A", "[!a-y]", false},
        MatchCase{"*", "[*?]", true}, MatchCase{"]", "[a-]]", true},
        // A set needs a character: it does not match the end of the value.
        MatchCase{"a", "a[!b]", false}, MatchCase{"ac", "a[!b]", true},
        // '?' and sets take one character, however many bytes it has;
        // ranges go by code point.
        MatchCase{"😀", "?", true}, MatchCase{"a😀b", "a?b", true}, MatchCase{"a😀b", "a??b", false},
        MatchCase{"日本語", "*本?", true}, MatchCase{"日本語", "??", false},
        MatchCase{"ab", "?é", false}, MatchCase{"пример", "[а-я]*", true},
        MatchCase{"Пример", "[а-я]*", false}, MatchCase{"ж", "[!а-я]", false},
        MatchCase{"é", "[!a-z]", true}, MatchCase{"x€", "*[€$]", true},
        MatchCase{"x😀y", "*[😀]y", true},
        // Value and pattern end at their first NUL.
        MatchCase{std::string("ab\0cd", 5), "*cd*", false},
        MatchCase{std::string("ab\0cd", 5), "ab", true},
        MatchCase{std::string("ab\0cd", 5), "*b", true},
        MatchCase{std::string("ab\0cd", 5), "*b?*", false},
        MatchCase{"a", std::string("a\0zz", 4), true}));

// A malformed pattern and the position its error reports, counted in characters from 1. "é["
// reports 3 although é takes two bytes, and a pattern that ends inside a set reports one past its
// last character.
struct MaskErrorCase {
  std::string pattern;
  int position;
  friend std::ostream& operator<<(std::ostream& out, const MaskErrorCase& c) {
    return out << c.pattern;
  }
};

class MaskErrors : public ::testing::TestWithParam<MaskErrorCase> {};

TEST_P(MaskErrors, NameThePatternAndPosition) {
  const MaskErrorCase& c = GetParam();
  try {
    MaskMatcher matcher(c.pattern);
    FAIL() << "no error for " << c.pattern;
  } catch (const EMaskException& error) {
    EXPECT_EQ(std::string(error.what()),
              "'" + c.pattern + "' is an invalid mask at (" + std::to_string(c.position) + ")");
  }
}

// Builds a pattern with skip_states stars, each but the last followed by an a. Stars(3) is
// "*a*a*": five characters (2 * 3 - 1), needing two a's.
std::string Stars(int skip_states) {
  std::string pattern;
  for (int i = 1; i < skip_states; ++i) pattern += "*a";
  return pattern + "*";
}

// Stars(31) has 61 characters, so its position 62 is one past the end; with b appended, 62 falls
// on the b. Both refuse the 31st skip state.
INSTANTIATE_TEST_SUITE_P(MaskMatcher, MaskErrors,
                         ::testing::Values(MaskErrorCase{"*[*", 4}, MaskErrorCase{"é[", 3},
                                           MaskErrorCase{"日[]", 3}, MaskErrorCase{"ab[cd", 6},
                                           MaskErrorCase{"[]", 2}, MaskErrorCase{"[!]", 3},
                                           MaskErrorCase{"[-a]", 2}, MaskErrorCase{"[a-", 4},
                                           MaskErrorCase{Stars(31), 62},
                                           MaskErrorCase{Stars(31) + "b", 62}));

// Stars(30) holds 29 a's between its stars: a value of 30 a's matches, and one of 28 cannot.
TEST(MaskMatcher, AcceptsThirtySkipStates) {
  EXPECT_TRUE(MatchMask("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", Stars(30)));
  EXPECT_FALSE(MatchMask("aaaaaaaaaaaaaaaaaaaaaaaaaaaa", Stars(30)));
}

// The matching rules as first written down: states with a pending skip, tried
// in turn, with a stack of retry points. The matcher under test finds the
// same answers another way.
class ReferenceMatcher {
 public:
  // Turns the pattern into one State per literal, ?, set or end. A star makes no state of its own
  // but marks the next state as a skip. A ? right after a star is dropped while skip stays set,
  // which is why "*?c" matches "c". Set members are stored upper-cased, and a trailing star goes
  // to the end state.
  explicit ReferenceMatcher(std::string_view utf8_pattern) {
    const std::u32string pattern = Characters(UpToNul(utf8_pattern));
    bool skip = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
      State state;
      if (pattern[i] == '*') {
        skip = true;
        continue;
      }
      if (pattern[i] == '?') {
        if (skip) continue;
        state.any = true;
      } else if (pattern[i] == '[') {
        state.set = true;
        size_t j = i + 1;
        if (pattern[j] == '!') state.negate = true, ++j;
        for (; pattern[j] != ']'; ++j) state.members += Upper(pattern[j]);
        i = j;
      } else {
        state.literal = Upper(pattern[i]);
      }
      state.skip = skip;
      skip = false;
      states_.push_back(state);
    }
    State end;
    end.end = true;
    end.skip = skip;
    states_.push_back(end);
  }

  // Example: "*ab" on "abab". State 0 (skip, A) holds at 0 and records retry (1, 0). B holds at 1,
  // but the end state fails at 2. The retry scans from 1 to the A at 2 and records (3, 0). B then
  // holds at 3, and the end holds at 4.
  bool Matches(std::string_view utf8_value) const {
    const std::u32string value = Characters(UpToNul(utf8_value));
    std::vector<std::pair<size_t, size_t>> retries;
    size_t position = 0;
    size_t index = 0;
    while (true) {
      const State& state = states_[index];
      // A skip state scans ahead to the first place where it holds and records the next place as a
      // retry, so a later occurrence can be tried if the rest of the pattern fails.
      if (state.skip) {
        while (position < value.size() && !Holds(state, value, position)) ++position;
        if (position < value.size()) retries.push_back({position + 1, index});
      }
      if (Holds(state, value, position)) {
        if (state.end) return true;
        ++position;
        ++index;
        continue;
      }
      // No retry left means every occurrence for every skip state has been tried.
      if (retries.empty()) return false;
      std::tie(position, index) = retries.back();
      retries.pop_back();
    }
  }

 private:
  // skip lets the state start anywhere from the current place; end holds only past the last
  // character.
  struct State {
    bool skip = false, any = false, set = false, negate = false, end = false;
    char32_t literal = 0;
    std::u32string members;
  };

  static std::u32string Characters(std::string_view utf8) {
    std::u32string characters;
    for (size_t position = 0; position < utf8.size();) characters += NextCharacter(utf8, position);
    return characters;
  }
  // Folds only a-z, by 32, which matches the fixed cases where Ä and ä differ.
  static char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

  // Past the last character only the end state holds. Before it, the end state never holds,
  // because !state.end stops its literal comparison.
  static bool Holds(const State& state, const std::u32string& value, size_t position) {
    if (position >= value.size()) return state.end;
    const char32_t c = Upper(value[position]);
    if (state.any) return true;
    if (state.set) return (state.members.find(c) != std::u32string::npos) != state.negate;
    return !state.end && c == state.literal;
  }

  std::vector<State> states_;
};

// Each pattern gets 0 to max_pieces - 1 random pieces, with * twice as likely, and each value 0 to
// max_value_length - 1 letters. The fixed seed repeats the same rounds on every run, and ASSERT
// stops at the first disagreement, naming its value and pattern.
void ExpectAgreement(int max_pieces, const std::vector<std::string>& value_letters,
                     int max_value_length, int rounds) {
  std::mt19937 random(20240531);
  const std::vector<std::string> pattern_pieces = {"a", "b",    "B",    "*", "*",
                                                   "?", "[ab]", "[!a]", "é", "[é😀]"};
  for (int round = 0; round < rounds; ++round) {
    std::string pattern;
    for (int n = random() % max_pieces; n > 0; --n)
      pattern += pattern_pieces[random() % pattern_pieces.size()];
    std::string value;
    for (int n = random() % max_value_length; n > 0; --n)
      value += value_letters[random() % value_letters.size()];
    ASSERT_EQ(MatchMask(value, pattern), ReferenceMatcher(pattern).Matches(value))
        << "value '" << value << "' pattern '" << pattern << "'";
  }
}

TEST(MaskMatcher, AgreesWithTheStepByStepRules) {
  ExpectAgreement(7, {"a", "b", "A", "B"}, 9, 20000);
  // Characters of two and four bytes, which '?' and sets take whole.
  ExpectAgreement(7, {"a", "b", "A", "é", "😀"}, 9, 20000);
  // Long values with few letters the patterns name: searched many places at
  // a time, with a match in the tail or straddling two blocks.
  std::vector<std::string> mostly_x(28, "x");
  // 28 x's among 33 letters make x about 85% of each value, and values of up to 79 letters give
  // long stretches without a letter the patterns name.
  for (const char* letter : {"a", "b", "A", "B", "é"}) mostly_x.push_back(letter);
  ExpectAgreement(5, mostly_x, 80, 20000);
}

}  // namespace
}  // namespace notavo
