#pragma once

#include <string_view>

namespace notavo {

// Locale-aware comparison of key texts, for indexes and locates. The locale
// is given as a Windows locale identifier (LocaleID); a neutral language, as
// the card table's 1024 has, stands for the user's default locale.
//
// A case-sensitive comparison is equal only for the same characters in the
// same case: the collation orders, and texts it finds equal although their
// characters differ (an ignorable control character, say) are ordered by
// character codes, so Bob, bob and BOB are three different keys. A
// case-insensitive comparison ignores case as the collation does.
//
// The results are -1, 0 or 1. An identifier that names no locale, or whose
// collation cannot be opened, raises EMemTableInvalidLocale "Invalid locale.".

// UTF-8 texts.
int CompareTextLocale(std::string_view a, std::string_view b, int locale_id, bool case_insensitive);
// UTF-16 texts.
int CompareWideTextLocale(std::u16string_view a, std::u16string_view b, int locale_id,
                          bool case_insensitive);

// By character codes, as unsigned values (for UTF-8, byte order is code
// point order); the case-insensitive variant takes a-z as A-Z and leaves
// every other character alone.
int CompareTextOrdinal(std::string_view a, std::string_view b, bool case_insensitive);
int CompareWideTextOrdinal(std::u16string_view a, std::u16string_view b, bool case_insensitive);

}  // namespace notavo
