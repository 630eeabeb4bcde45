#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace notavo {

class TDataSet;
class TField;
class TzebCommon;

// Per-field comparison options of a key field.
enum TzebifoOption : uint8_t {
  mtifoDescending = 1 << 0,
  mtifoCaseInsensitive = 1 << 1,
  mtifoPartial = 1 << 2,
  mtifoIgnoreNull = 1 << 3,
  mtifoIgnoreLocale = 1 << 4,
};
using TzebifoOptions = uint8_t;

// An ordered list of fields with their comparison options and their place
// in a row: the keys of indexes and locates. Fields are borrowed from the
// dataset and stay valid while it is open.
class TzebFieldList {
 public:
  struct Entry {
    TField* Field = nullptr;
    TzebifoOptions Options = 0;
    int32_t Offset = 0;  // of the field's slot in a row's data area
    int FieldNumber = 0;
  };

  static constexpr int kMaxEntries = 256;

  void Clear() { entries_.clear(); }
  int Append(TField* field, TzebifoOptions options);
  int Find(const TField* field) const;
  void CopyFrom(const TzebFieldList& other) { entries_ = other.entries_; }
  // Adds the options of the other list entry by entry, as far as both reach.
  void MergeOptions(const TzebFieldList& other);

  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& operator[](int index) const { return entries_[static_cast<size_t>(index)]; }
  Entry& operator[](int index) { return entries_[static_cast<size_t>(index)]; }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Fills the list from a text such as "NAME:CD;ID": names separated by
// semicolons, each optionally followed by a colon and option letters
// (C case-insensitive, D descending, N ignore null, P partial, L ignore
// locale). Fails for a missing field or one that cannot be compared.
void ParseKeyFieldList(TzebFieldList& list, TDataSet& dataset, const TzebCommon& common,
                       std::string_view names);

}  // namespace notavo
