#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "query/filter_value.h"
#include "query/format_settings.h"
#include "query/mask_matcher.h"
#include "table/field_type.h"

namespace notavo {

enum class NodeKind : uint8_t {
  nkField,
  nkConst,
  nkUnary,
  nkBinary,
  nkCompare,
  nkFunction,
  nkList
};

enum class FilterOperator : uint8_t {
  opNone,
  opNot,
  opIsNull,
  opIsNotNull,
  opEqual,
  opNotEqual,
  opLess,
  opGreater,
  opLessEqual,
  opGreaterEqual,
  opAnd,
  opOr,
  opAdd,
  opSubtract,
  opMultiply,
  opDivide,
  opLike,
  opIn,
};

enum class FilterFunction : uint8_t {
  kUpper,
  kLower,
  kTrim,
  kTrimLeft,
  kTrimRight,
  kSubstring,
  kYear,
  kMonth,
  kDay,
  kHour,
  kMinute,
  kSecond,
  kDate,
  kTime,
  kGetDate,
};

// One node of a parsed filter expression. Which members count depends on the kind:
//   nkField     field_name, field_number (data_type is the field's type)
//   nkConst     value, already in its final type
//   nkUnary     op (NOT, IS NULL, IS NOT NULL), left
//   nkBinary    op, left, right; for IN the right child is an nkList chain
//   nkCompare   op (=, <>, LIKE), case_insensitive, prefix_length, left (the
//               field), right (the string constant)
//   nkFunction  function_name as written, function, left (the nkList chain of
//               arguments, or none)
//   nkList      left (the element), right (the next nkList, or none)
struct FilterNode {
  NodeKind kind = NodeKind::nkConst;
  FilterOperator op = FilterOperator::opNone;
  FieldType data_type = FieldType::ftUnknown;

  std::string field_name;
  int field_number = 0;

  FilterValue value;

  std::unique_ptr<FilterNode> left;
  std::unique_ptr<FilterNode> right;

  bool case_insensitive = false;
  int prefix_length = 0;  // 0: the whole value

  std::string function_name;
  FilterFunction function = FilterFunction::kUpper;

  // Set while the tree is built, for evaluation speed.
  bool reads_record = false;  // a field is read somewhere below
  bool is_fixed = false;      // the value is the same for every record and every time
  // LIKE with a fixed pattern: the pattern's states, built once.
  std::unique_ptr<const MaskMatcher> pattern;
  // nkCompare: the constant as compared.
  std::string compare_text;
};

// A parsed filter expression with the locale it was parsed under, which its
// evaluation uses too. Evaluating it does not change it.
class FilterTree {
 public:
  FilterTree(std::unique_ptr<FilterNode> root, FormatSettings formats)
      : root_(std::move(root)), formats_(std::move(formats)) {}

  const FilterNode& Root() const { return *root_; }
  const FormatSettings& Formats() const { return formats_; }

 private:
  std::unique_ptr<FilterNode> root_;
  FormatSettings formats_;
};

}  // namespace notavo
