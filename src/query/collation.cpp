#include "query/collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "table/errors.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

[[noreturn]] void RaiseInvalidLocale() {
  throw EMemTableInvalidLocale("Invalid locale.");
}

// A neutral primary language (LANG_NEUTRAL) stands for a default locale:
// 1024 the user's, 2048 the system's; both are the user's default here.
bool IsNeutral(int locale_id) {
  return (locale_id & 0x3FF) == 0;
}

// The user's default locale as ICU names it. A "C" or "POSIX" environment
// gives the POSIX variant, whose collation orders every character by its
// code, case included, which would leave a case-insensitive comparison
// nothing to ignore; its language and country stand in for it.
std::string DefaultLocaleName() {
  const char* name = uloc_getDefault();
  UErrorCode status = U_ZERO_ERROR;
  char variant[ULOC_FULLNAME_CAPACITY] = {};
  uloc_getVariant(name, variant, sizeof variant, &status);
  if (U_FAILURE(status) || std::strcmp(variant, "POSIX") != 0) return name;
  char language[ULOC_LANG_CAPACITY] = {};
  char country[ULOC_COUNTRY_CAPACITY] = {};
  uloc_getLanguage(name, language, sizeof language, &status);
  uloc_getCountry(name, country, sizeof country, &status);
  if (U_FAILURE(status)) return "";
  return country[0] == '\0' ? std::string(language) : std::string(language) + "_" + country;
}

std::string LocaleNameFor(int locale_id) {
  if (IsNeutral(locale_id)) return DefaultLocaleName();
  char name[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLocaleForLCID(static_cast<uint32_t>(locale_id), name, sizeof name, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) RaiseInvalidLocale();
  return name;
}

// The collators a thread has opened, one per locale identifier and strength.
// The default locale is looked at on each use, so that a change of it
// reaches the next comparison.
class CollatorCache {
 public:
  UCollator* Get(int locale_id, bool case_insensitive) {
    const char* default_name = IsNeutral(locale_id) ? uloc_getDefault() : "";
    for (const Entry& entry : entries_) {
      if (entry.locale_id == locale_id && entry.case_insensitive == case_insensitive &&
          entry.default_name == default_name) {
        return entry.collator.get();
      }
    }
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(ucol_open(LocaleNameFor(locale_id).c_str(), &status));
    if (U_FAILURE(status) || collator == nullptr) RaiseInvalidLocale();
    // Tertiary tells case apart, secondary only accents.
    ucol_setStrength(collator.get(), case_insensitive ? UCOL_SECONDARY : UCOL_TERTIARY);
    entries_.push_back({locale_id, case_insensitive, default_name, std::move(collator)});
    return entries_.back().collator.get();
  }

 private:
  struct Entry {
    int locale_id;
    bool case_insensitive;
    std::string default_name;
    CollatorPtr collator;
  };
  std::vector<Entry> entries_;
};

UCollator* CollatorFor(int locale_id, bool case_insensitive) {
  thread_local CollatorCache cache;
  return cache.Get(locale_id, case_insensitive);
}

// ICU rejects a null pointer even with length 0.
const char* NonNull(std::string_view text) {
  return text.empty() ? "" : text.data();
}
const UChar* NonNull(std::u16string_view text) {
  return text.empty() ? u"" : text.data();
}

int32_t Length(size_t size) {
  return static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
}

template <typename Char, typename Fold>
int CompareCodes(std::basic_string_view<Char> a, std::basic_string_view<Char> b, Fold fold) {
  using Code = std::make_unsigned_t<Char>;
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const Code ca = fold(static_cast<Code>(a[i]));
    const Code cb = fold(static_cast<Code>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <typename Code>
Code Same(Code c) {
  return c;
}

}  // namespace

int CompareTextLocale(std::string_view a, std::string_view b, int locale_id,
                      bool case_insensitive) {
  UCollator* collator = CollatorFor(locale_id, case_insensitive);
  if (a == b) return 0;
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = ucol_strcollUTF8(collator, NonNull(a), Length(a.size()),
                                                   NonNull(b), Length(b.size()), &status);
  if (U_FAILURE(status)) RaiseInvalidLocale();
  if (result != UCOL_EQUAL || case_insensitive) return static_cast<int>(result);
  return CompareTextOrdinal(a, b, false);
}

int CompareWideTextLocale(std::u16string_view a, std::u16string_view b, int locale_id,
                          bool case_insensitive) {
  UCollator* collator = CollatorFor(locale_id, case_insensitive);
  if (a == b) return 0;
  const UCollationResult result =
      ucol_strcoll(collator, NonNull(a), Length(a.size()), NonNull(b), Length(b.size()));
  if (result != UCOL_EQUAL || case_insensitive) return static_cast<int>(result);
  return CompareWideTextOrdinal(a, b, false);
}

int CompareTextOrdinal(std::string_view a, std::string_view b, bool case_insensitive) {
  return case_insensitive ? CompareCodes(a, b, UpperAsciiCode<unsigned char>)
                          : CompareCodes(a, b, Same<unsigned char>);
}

int CompareWideTextOrdinal(std::u16string_view a, std::u16string_view b, bool case_insensitive) {
  return case_insensitive ? CompareCodes(a, b, UpperAsciiCode<char16_t>)
                          : CompareCodes(a, b, Same<char16_t>);
}

}  // namespace notavo
