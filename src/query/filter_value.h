#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "query/format_settings.h"

namespace notavo {

// A value met while a filter is evaluated: null, a number, a date-time (a day
// count), a boolean, a text, or a list (function arguments, IN values).
class FilterValue {
 public:
  enum class Kind : uint8_t { kNull, kInteger, kFloat, kDateTime, kBoolean, kString, kList };

  FilterValue() = default;
  static FilterValue Integer(int64_t value);
  static FilterValue Float(double value);
  static FilterValue DateTime(double value);
  static FilterValue Boolean(bool value);
  static FilterValue String(std::string text);
  // Text that stays owned by the record under test: valid only until the
  // record is read again, unless Own() is called first.
  static FilterValue BorrowedString(std::string_view text);
  static FilterValue List(std::vector<FilterValue> items);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::kNull; }

  // The payload of the matching kind; kFloat and kDateTime share AsDouble.
  int64_t AsInteger() const { return integer_; }
  double AsDouble() const { return double_; }
  bool AsBoolean() const { return integer_ != 0; }
  std::string_view AsString() const { return borrowed_ ? borrowed_text_ : owned_text_; }
  const std::vector<FilterValue>& AsList() const { return items_; }

  // Makes borrowed text the value's own, so the record can be read again.
  void Own();

 private:
  Kind kind_ = Kind::kNull;
  bool borrowed_ = false;
  int64_t integer_ = 0;
  double double_ = 0;
  std::string owned_text_;
  std::string_view borrowed_text_;
  std::vector<FilterValue> items_;
};

// Conversions and operations by the variant rules. A conversion that fails
// raises EConvertError; arithmetic without a finite result raises EMathError.

// The value's text: numbers and date-times in the locale's formats, booleans
// as the True and False texts, null as the empty text. Returns a view of the
// value's own text or of `storage`.
std::string_view TextOf(const FilterValue& value, const FormatSettings& formats,
                        std::string& storage);
double NumberOf(const FilterValue& value, const FormatSettings& formats);
double DateTimeOf(const FilterValue& value, const FormatSettings& formats);
bool BooleanOf(const FilterValue& value, const FormatSettings& formats);

// Orders two values that are not null: numbers numerically, date-times as day
// counts, false before true, texts by their byte codes. Mixed kinds: a
// date-time with anything as date-times, a boolean with anything as booleans,
// a text with a number as numbers.
int CompareValues(const FilterValue& a, const FilterValue& b, const FormatSettings& formats);

// Arithmetic on values that are not null. Text plus text concatenates; a
// date-time plus or minus a number stays a date-time; the difference of two
// date-times, or of a text and a date-time, is a number of days.
FilterValue AddValues(const FilterValue& a, const FilterValue& b, const FormatSettings& formats);
FilterValue SubtractValues(const FilterValue& a, const FilterValue& b,
                           const FormatSettings& formats);
FilterValue MultiplyValues(const FilterValue& a, const FilterValue& b,
                           const FormatSettings& formats);
FilterValue DivideValues(const FilterValue& a, const FilterValue& b, const FormatSettings& formats);

}  // namespace notavo
