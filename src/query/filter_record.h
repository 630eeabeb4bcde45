#pragma once

#include <cstdint>
#include <string_view>

namespace notavo {

// The record under test, as the filter evaluation reads it. Fields are found
// by their number (from 1). The evaluation asks IsNull first and then the
// getter that suits the field's type:
//   GetInteger   ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint
//   GetFloat     ftFloat, ftCurrency, ftBCD, ftFMTBcd
//   GetDateTime  ftDate, ftTime, ftDateTime, ftTimeStamp, as a day count
//                from 30 December 1899 with the time as the fraction
//   GetBoolean   ftBoolean
//   GetText      every other type, as its text (UTF-8) or bytes
// Blob and memo fields are never null to a filter: for them only GetText is
// called, and an empty or null value gives the empty text.
//
// GetText returns a view of the record's own bytes, not a copy. It must stay
// valid until the next call on this object; the evaluation copies it before
// it reads the record again.
class FilterRecord {
 public:
  virtual ~FilterRecord() = default;

  virtual bool IsNull(int field_number) = 0;
  virtual int64_t GetInteger(int field_number) = 0;
  virtual double GetFloat(int field_number) = 0;
  virtual double GetDateTime(int field_number) = 0;
  virtual bool GetBoolean(int field_number) = 0;
  virtual std::string_view GetText(int field_number) = 0;
};

}  // namespace notavo
