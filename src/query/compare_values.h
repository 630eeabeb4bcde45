#pragma once

#include <cstddef>
#include <cstdint>

#include "table/field_list.h"
#include "table/field_type.h"

namespace notavo {

// A present value of one field as comparisons take it: for string,
// fixed-length string and GUID fields the characters before the terminating
// zero, for wide strings the UTF-16 bytes, for every other type the native
// bytes of its slot.
struct TzebFieldValue {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

// Compares a key value K with a record value A of one field type under the
// per-field options: negative when K sorts before A, zero when they are
// equal, positive when K sorts after A; mtifoDescending turns the sign.
// Strings compare under the locale (a Windows locale identifier) unless
// mtifoIgnoreLocale asks for character codes. With mtifoPartial, a record
// text of another length is first cut to the shorter length and `full` is
// cleared, telling the caller that the values did not take part whole;
// every other comparison sets it. Types without an order compare equal.
int CompareFieldValues(FieldType type, TzebFieldValue key, TzebFieldValue value,
                       TzebifoOptions options, int locale_id, bool& full);

}  // namespace notavo
