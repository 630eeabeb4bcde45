/*
 * Turns key field text into a TzebFieldList and keeps that list's entries. Each entry pairs a
 * dataset field with its comparison option bits, its field number and the offset of its slot in a
 * row. ParseKeyFieldList clears the list and appends one entry per semicolon-separated item, after
 * checking that the field can be compared. Only when every name is resolved does it fill each
 * entry's offset from the common storage. The offsets therefore come from the row layout that
 * storage holds at that moment.
 */
#include "table/field_list.h"

#include <algorithm>
#include <string>

#include "table/common.h"
#include "table/dataset.h"
#include "table/errors.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

// Letters are matched without regard to case, and unknown letters are ignored. For example, "cx"
// gives only mtifoCaseInsensitive, and a repeated letter sets the same bit again.
TzebifoOptions OptionsFromLetters(std::string_view letters) {
  TzebifoOptions options = 0;
  for (char letter : letters) {
    switch (UpperAscii(letter)) {
      case 'C':
        options |= mtifoCaseInsensitive;
        break;
      case 'D':
        options |= mtifoDescending;
        break;
      case 'N':
        options |= mtifoIgnoreNull;
        break;
      case 'P':
        options |= mtifoPartial;
        break;
      case 'L':
        options |= mtifoIgnoreLocale;
        break;
      default:
        break;
    }
  }
  return options;
}

// Aggregate fields, refused types, block types and the two byte types cannot take part in a key;
// the caller raises the error.
bool CanBeKey(const TField& field) {
  const FieldType type = field.DataType();
  return field.Kind() != FieldKind::fkAggregate && !IsRefusedType(type) && !IsBlobType(type) &&
         type != FieldType::ftBytes && type != FieldType::ftVarBytes;
}

}  // namespace

int TzebFieldList::Append(TField* field, TzebifoOptions options) {
  // The field number is taken now for the later offset lookup; a null field gets 0.
  entries_.push_back({field, options, 0, field != nullptr ? field->FieldNo() : 0});
  return Count() - 1;
}

// Compares pointers, so the first entry holding this very field object wins.
int TzebFieldList::Find(const TField* field) const {
  for (int i = 0; i < Count(); ++i) {
    if (entries_[static_cast<size_t>(i)].Field == field) return i;
  }
  return -1;
}

void TzebFieldList::MergeOptions(const TzebFieldList& other) {
  const size_t count = std::min(entries_.size(), other.entries_.size());
  for (size_t i = 0; i < count; ++i) entries_[i].Options |= other.entries_[i].Options;
}

void ParseKeyFieldList(TzebFieldList& list, TDataSet& dataset, const TzebCommon& common,
                       std::string_view names) {
  list.Clear();
  size_t start = 0;
  // A single trailing semicolon adds nothing, as start then equals the length. Two semicolons in a
  // row give an empty name, which is passed on to FieldByName as is.
  while (start < names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    const std::string_view item = TrimBlanks(names.substr(start, end - start));
    start = end + 1;

    // Without a colon, substr(0, npos) keeps the whole item as the name and the options are 0.
    // "NAME:CD" gives the name "NAME" with case-insensitive and descending options. Blanks before
    // the colon stay in the name.
    const size_t colon = item.find(':');
    const std::string_view name = item.substr(0, colon);
    const TzebifoOptions options =
        colon == std::string_view::npos ? 0 : OptionsFromLetters(item.substr(colon + 1));
    TField& field = dataset.FieldByName(name);
    if (!CanBeKey(field)) {
      throw EDatabaseError(FormatMessage("Can't index on field %s", {field.DisplayName()}));
    }
    // Checked before appending, so the list never grows past kMaxEntries.
    if (list.Count() == TzebFieldList::kMaxEntries) {
      throw EMemTableError("Too many fields in a key field list.");
    }
    list.Append(&field, options);
  }
  // Offsets are filled only after the whole text is accepted, from each entry's field number.
  for (int i = 0; i < list.Count(); ++i) {
    list[i].Offset = common.FieldOffset(list[i].FieldNumber);
  }
}

}  // namespace notavo
