#pragma once

// What the search finds, as a person types it: one table for the engine's
// matcher, notavo-cli's list --search and the window's search box, so that
// all three are held to the same cases.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace notavo::testing {

struct SearchCase {
  std::string typed;
  std::string card_text;
  // The piece of the card text the first hit marks; none when the card is
  // not found, empty when it is found with nothing to mark (stars alone).
  std::optional<std::string> first_hit;

  friend std::ostream& operator<<(std::ostream& out, const SearchCase& c) {
    return out << '"' << c.typed.substr(0, 24) << "\" in \"" << c.card_text.substr(0, 24) << '"';
  }
};

inline std::string Repeated(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

inline const std::vector<SearchCase>& SearchCases() {
  static const std::vector<SearchCase> cases = {
      // Quotes, and keywords after them, are characters like any other.
      {"O'Brien's", "Pat O'BRIEN's cat", "O'BRIEN's"},
      {"x' and y", "box' AND yard", "x' AND y"},
      {"x' and y", "x and y", std::nullopt},
      {"' or name like 'a", "it' OR NAME LIKE 'a'", "' OR NAME LIKE 'a"},
      {"a''b", "da''bo", "a''b"},
      {"a''b", "da'bo", std::nullopt},
      {"say \"hi\"", "I say \"hi\".", "say \"hi\""},
      // Brackets: a complete set is one character of it; an open one is itself.
      {"[", "a[1] array", "["},
      {"a[1", "a[1] array", "a[1"},
      {"a[1]", "a1 and a[1]", "a1"},
      {"a[[]1]", "a1 and a[1]", "a[1]"},
      {"[b]", "ABC", "B"},
      {"[b]", "ac", std::nullopt},
      {"[!a]x", "axbx", "bx"},
      {"[а-я]", "12 МОСКВА", "М"},
      {"[]", "a[]b", "[]"},
      // The filter language's pattern characters mean nothing here.
      {"50%", "50% off", "50%"},
      {"50%", "500", std::nullopt},
      {"a_b", "A_B", "A_B"},
      {"a_b", "axb", std::nullopt},
      // Letter case of every script.
      {"élan", "Élan vital", "Élan"},
      {"KRAKÓW", "kraków", "kraków"},
      {"gęślą", "GĘŚLĄ JAŹŃ", "GĘŚLĄ"},
      {"ZAŻÓŁĆ", "zażółć gęślą", "zażółć"},
      {"ł", "ŁÓDŹ", "Ł"},
      {"ελληνικά", "ΕΛΛΗΝΙΚΆ", "ΕΛΛΗΝΙΚΆ"},
      {"οδος", "ΟΔΟΣ", "ΟΔΟΣ"},
      {"москва", "МОСКВА", "МОСКВА"},
      {"КИРИЛЛИЦА", "кириллица", "кириллица"},
      {"հայերեն", "ՀԱՅԵՐԵՆ", "ՀԱՅԵՐԵՆ"},
      {"ქართული", "ᲥᲐᲠᲗᲣᲚᲘ", "ᲥᲐᲠᲗᲣᲚᲘ"},
      {"straße", "STRASSE", "STRASSE"},
      {"STRASSE", "Die Straße", "Straße"},
      {"kelvin", "273 \u212aelvin", "\u212aelvin"},
      {"n", "\u00e9t\u00e9 \u00d1", std::nullopt},
      {"москва", "Moskva", std::nullopt},
      // Combining accents and precomposed letters alike, either way round.
      {"café", "cafe\u0301 noir", "cafe\u0301"},
      {"cafe\u0301", "café noir", "café"},
      {"CAFE\u0301", "café", "café"},
      {"cafe", "cafe\u0301", std::nullopt},
      {"e", "\u00e9t\u00e9", std::nullopt},
      {"q", "Iq\u0303", std::nullopt},
      // A long text is looked for whole.
      {Repeated("ж", 300), "x" + Repeated("Ж", 300), Repeated("Ж", 300)},
      {Repeated("ж", 300), Repeated("Ж", 299), std::nullopt},
      {Repeated("A", 254) + "B", Repeated("a", 300), std::nullopt},
      // Wildcards: * any run, ? one character as it is seen.
      {"c*f", "Coffee", "Cof"},
      {"caf?", "café", "café"},
      {"caf?", "cafe\u0301", "cafe\u0301"},
      {"caf?", "caf", std::nullopt},
      {"a?b", "a😀b", "a😀b"},
      {"a?b", "a😀😀b", std::nullopt},
      {"a?b", "a👍🏽b", "a👍🏽b"},
      {"a?b", "aq\u0303b", "aq\u0303b"},
      {"a*?b", "ab", std::nullopt},
      {"?*?", "a", std::nullopt},
      {"?*?", "ab", "ab"},
      {"?", "", std::nullopt},
      {"*", "", ""},
      {"x*", "a x", "x"},
  };
  return cases;
}

}  // namespace notavo::testing
