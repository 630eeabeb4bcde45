/*
 * Builds filter values and applies the variant-style conversions and arithmetic used while a
 * filter is evaluated. Each factory starts from a null value and sets only the kind and the
 * payload member that kind uses. Conversions switch on the kind and raise EConvertError through
 * the two helpers below. Arithmetic sends double results through Finite, so a non-finite result
 * raises EMathError. Add, subtract and multiply keep two integers as integers through Numeric and
 * fall back to doubles on overflow.
 */
#include "query/filter_value.h"

#include <cmath>

#include "query/date_time_text.h"
#include "query/number_text.h"
#include "query/query_errors.h"
#include "text/character_rules.h"

namespace notavo {
namespace {

using Kind = FilterValue::Kind;

// The converters below reach this only with null or list values, so every non-null kind is
// reported as "Array Variant".
[[noreturn]] void CannotConvert(const FilterValue& value, std::string_view target) {
  const std::string_view source = value.kind() == Kind::kNull ? "Null" : "Array Variant";
  throw EConvertError(
      FormatMessage("Could not convert variant of type (%s) into type (%s)", {source, target}));
}

[[noreturn]] void InvalidText(std::string_view text, std::string_view what) {
  throw EConvertError(FormatMessage("'%s' is not a valid %s", {text, what}));
}

// Uses only operator<, so for doubles a NaN against any value gives 0, as if the two were equal.
template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// For example, 1e308 * 10 is infinite and raises "Floating point overflow" instead of becoming a
// value.
FilterValue Finite(double result) {
  if (!std::isfinite(result)) throw EMathError("Floating point overflow");
  return FilterValue::Float(result);
}

// +, - and * of two integers stay integers while the result fits.
template <typename IntegerOp, typename FloatOp>
FilterValue Numeric(const FilterValue& a, const FilterValue& b, const FormatSettings& formats,
                    IntegerOp integer_op, FloatOp float_op) {
  // The builtins return true on overflow, so a false return means result holds the exact sum,
  // difference or product; INT64_MAX + 1 overflows and becomes the Float 9.223372036854775808e18.
  if (a.kind() == Kind::kInteger && b.kind() == Kind::kInteger) {
    int64_t result = 0;
    if (!integer_op(a.AsInteger(), b.AsInteger(), &result)) return FilterValue::Integer(result);
  }
  return Finite(float_op(NumberOf(a, formats), NumberOf(b, formats)));
}

bool IsDateTime(const FilterValue& value) {
  return value.kind() == Kind::kDateTime;
}

}  // namespace

FilterValue FilterValue::Integer(int64_t value) {
  FilterValue v;
  v.kind_ = Kind::kInteger;
  v.integer_ = value;
  return v;
}

FilterValue FilterValue::Float(double value) {
  FilterValue v;
  v.kind_ = Kind::kFloat;
  v.double_ = value;
  return v;
}

FilterValue FilterValue::DateTime(double value) {
  FilterValue v;
  v.kind_ = Kind::kDateTime;
  v.double_ = value;
  return v;
}

// Stored as 1 or 0 in integer_, which AsBoolean reads back as nonzero.
FilterValue FilterValue::Boolean(bool value) {
  FilterValue v;
  v.kind_ = Kind::kBoolean;
  v.integer_ = value ? 1 : 0;
  return v;
}

FilterValue FilterValue::String(std::string text) {
  FilterValue v;
  v.kind_ = Kind::kString;
  v.owned_text_ = std::move(text);
  return v;
}

// Only the view is kept; the bytes are copied only when Own is called.
FilterValue FilterValue::BorrowedString(std::string_view text) {
  FilterValue v;
  v.kind_ = Kind::kString;
  v.borrowed_ = true;
  v.borrowed_text_ = text;
  return v;
}

FilterValue FilterValue::List(std::vector<FilterValue> items) {
  FilterValue v;
  v.kind_ = Kind::kList;
  v.items_ = std::move(items);
  return v;
}

// Recurses into list items, so a list that holds borrowed texts becomes independent too; owned
// text is left as it is.
void FilterValue::Own() {
  if (borrowed_) {
    owned_text_.assign(borrowed_text_);
    borrowed_ = false;
  }
  for (FilterValue& item : items_) item.Own();
}

// Numbers and date-times are written into storage, so the returned view is valid only until
// storage is changed; booleans view the locale's True and False texts.
std::string_view TextOf(const FilterValue& value, const FormatSettings& formats,
                        std::string& storage) {
  switch (value.kind()) {
    case Kind::kNull:
      return {};
    case Kind::kString:
      return value.AsString();
    case Kind::kInteger:
      storage = std::to_string(value.AsInteger());
      return storage;
    case Kind::kFloat:
      storage = FormatFloat(value.AsDouble(), formats.decimal_separator);
      return storage;
    case Kind::kDateTime: {
      auto text = FormatDateTime(value.AsDouble(), formats);
      // FormatDateTime gives no text for a day count it cannot format; the error then shows the
      // raw number instead.
      if (!text)
        InvalidText(FormatFloat(value.AsDouble(), formats.decimal_separator), "date and time");
      storage = std::move(*text);
      return storage;
    }
    case Kind::kBoolean:
      return value.AsBoolean() ? formats.true_text : formats.false_text;
    case Kind::kList:
      break;
  }
  CannotConvert(value, "String");
}

double NumberOf(const FilterValue& value, const FormatSettings& formats) {
  switch (value.kind()) {
    case Kind::kInteger:
      return static_cast<double>(value.AsInteger());
    case Kind::kFloat:
    case Kind::kDateTime:
      return value.AsDouble();
    case Kind::kBoolean:
      // True converts to -1, so True + 1 gives the Float 0.
      return value.AsBoolean() ? -1 : 0;
    case Kind::kString: {
      const auto number = ParseFloat(value.AsString(), formats.decimal_separator);
      if (!number) InvalidText(value.AsString(), "floating point value");
      return *number;
    }
    case Kind::kNull:
    case Kind::kList:
      break;
  }
  CannotConvert(value, "Double");
}

double DateTimeOf(const FilterValue& value, const FormatSettings& formats) {
  // Only texts are parsed as dates; every other kind goes through NumberOf, so the Integer 2 is
  // day 2 and True is day -1.
  if (value.kind() != Kind::kString) return NumberOf(value, formats);
  const auto date_time = ParseDateTime(value.AsString(), formats);
  if (!date_time) InvalidText(value.AsString(), "date and time");
  return *date_time;
}

bool BooleanOf(const FilterValue& value, const FormatSettings& formats) {
  switch (value.kind()) {
    case Kind::kBoolean:
      return value.AsBoolean();
    case Kind::kInteger:
      return value.AsInteger() != 0;
    case Kind::kFloat:
    case Kind::kDateTime:
      return value.AsDouble() != 0;
    case Kind::kString: {
      // Blanks are trimmed before the True and False texts are matched without regard to case; a
      // numeric text is true when nonzero, and an error shows the untrimmed text.
      const std::string_view text = TrimBlanks(value.AsString());
      if (SameText(text, formats.true_text)) return true;
      if (SameText(text, formats.false_text)) return false;
      const auto number = ParseFloat(text, formats.decimal_separator);
      if (!number) InvalidText(value.AsString(), "boolean value");
      return *number != 0;
    }
    case Kind::kNull:
    case Kind::kList:
      break;
  }
  CannotConvert(value, "Boolean");
}

int CompareValues(const FilterValue& a, const FilterValue& b, const FormatSettings& formats) {
  // The order of tests matters: a date-time beside a text parses the text as a date, and a boolean
  // beside the number 5 compares true with true, giving 0. A text beside a number compares
  // numerically, so "10" against 9 gives 1.
  if (IsDateTime(a) || IsDateTime(b)) return Order(DateTimeOf(a, formats), DateTimeOf(b, formats));
  if (a.kind() == Kind::kBoolean || b.kind() == Kind::kBoolean)
    return Order(BooleanOf(a, formats), BooleanOf(b, formats));
  if (a.kind() == Kind::kString && b.kind() == Kind::kString) {
    const int order = a.AsString().compare(b.AsString());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  if (a.kind() == Kind::kInteger && b.kind() == Kind::kInteger)
    return Order(a.AsInteger(), b.AsInteger());
  return Order(NumberOf(a, formats), NumberOf(b, formats));
}

FilterValue AddValues(const FilterValue& a, const FilterValue& b, const FormatSettings& formats) {
  // A text plus a number does not concatenate: it goes to Numeric, which parses the text, so "2" +
  // 3 gives the Float 5.
  if (a.kind() == Kind::kString && b.kind() == Kind::kString) {
    std::string text(a.AsString());
    text += b.AsString();
    return FilterValue::String(std::move(text));
  }
  if (IsDateTime(a) || IsDateTime(b)) {
    const double sum = DateTimeOf(a, formats) + DateTimeOf(b, formats);
    return FilterValue::DateTime(Finite(sum).AsDouble());
  }
  return Numeric(
      a, b, formats,
      [](int64_t x, int64_t y, int64_t* r) { return __builtin_add_overflow(x, y, r); },
      [](double x, double y) { return x + y; });
}

FilterValue SubtractValues(const FilterValue& a, const FilterValue& b,
                           const FormatSettings& formats) {
  // Here b is a date-time, so its day count is read directly. DateTime 45000.5 minus DateTime
  // 45000.25 gives the Float 0.25, while DateTime 45000 minus Integer 1 takes the next branch and
  // gives DateTime 44999.
  if (IsDateTime(b) && (IsDateTime(a) || a.kind() == Kind::kString))
    return Finite(DateTimeOf(a, formats) - b.AsDouble());
  if (IsDateTime(a) || IsDateTime(b)) {
    const double difference = DateTimeOf(a, formats) - DateTimeOf(b, formats);
    return FilterValue::DateTime(Finite(difference).AsDouble());
  }
  return Numeric(
      a, b, formats,
      [](int64_t x, int64_t y, int64_t* r) { return __builtin_sub_overflow(x, y, r); },
      [](double x, double y) { return x - y; });
}

// There is no date-time case, so a date-time operand becomes its day count and the product is a
// Float.
FilterValue MultiplyValues(const FilterValue& a, const FilterValue& b,
                           const FormatSettings& formats) {
  return Numeric(
      a, b, formats,
      [](int64_t x, int64_t y, int64_t* r) { return __builtin_mul_overflow(x, y, r); },
      [](double x, double y) { return x * y; });
}

FilterValue DivideValues(const FilterValue& a, const FilterValue& b,
                         const FormatSettings& formats) {
  // Division always gives a Float, so 7 / 2 is 3.5; 0 / 0 and 5 / 0 raise different messages.
  const double dividend = NumberOf(a, formats);
  const double divisor = NumberOf(b, formats);
  if (divisor == 0) {
    throw EMathError(dividend == 0 ? "Invalid floating point operation"
                                   : "Floating point division by zero");
  }
  return Finite(dividend / divisor);
}

}  // namespace notavo
