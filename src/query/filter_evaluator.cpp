/*
 * Evaluates a parsed filter tree against one record and inspects such trees. Evaluator walks the
 * nodes recursively and builds FilterValues; field texts and string constants are borrowed rather
 * than copied, and a value is owned only when a later operand will read the record again.
 * PrepareForEvaluation must run over a new tree first. It works from the leaves up, setting
 * is_fixed, compiling fixed LIKE patterns once and storing compare texts, which EvaluateLike and
 * EvaluateCompare then use. FieldsRead and MatchesTextOnly only read the tree.
 */
#include "query/filter_evaluator.h"

#include <algorithm>
#include <vector>

#include "query/filter_functions.h"
#include "query/query_errors.h"
#include "text/character_rules.h"
#include "text/utf8.h"

namespace notavo {
namespace {

using Op = FilterOperator;
using FT = FieldType;

// LIKE may appear as either a binary node or a compare node, and both take the same path.
bool IsLike(const FilterNode& node) {
  return (node.kind == NodeKind::nkBinary || node.kind == NodeKind::nkCompare) &&
         node.op == Op::opLike;
}

// UPPER and LOWER change only letters that the LIKE matcher folds anyway, so
// LIKE looks through them at their argument and need not copy it.
const FilterNode& LikeSubject(const FilterNode& left) {
  const FilterNode* subject = &left;
  // Unwraps nested calls too, so UPPER(LOWER(Name)) reaches Name. A call is unwrapped only when
  // its argument list holds a single element.
  while (subject->kind == NodeKind::nkFunction &&
         (subject->function == FilterFunction::kUpper ||
          subject->function == FilterFunction::kLower) &&
         subject->left && !subject->left->right) {
    subject = subject->left->left.get();
  }
  return *subject;
}

class Evaluator {
 public:
  // `record` may be null for nodes that read no field.
  Evaluator(FilterRecord* record, const FormatSettings& formats)
      : record_(record), formats_(formats) {}

  FilterValue Evaluate(const FilterNode& node) {
    switch (node.kind) {
      case NodeKind::nkField:
        return ReadField(node);
      case NodeKind::nkConst:
        if (node.value.kind() == FilterValue::Kind::kString)
          return FilterValue::BorrowedString(node.value.AsString());
        return node.value;
      case NodeKind::nkUnary:
        return EvaluateUnary(node);
      case NodeKind::nkBinary:
        return EvaluateBinary(node);
      case NodeKind::nkCompare:
        return node.op == Op::opLike ? EvaluateLike(node) : EvaluateCompare(node);
      case NodeKind::nkFunction:
        return CallFilterFunction(node.function,
                                  node.left ? EvaluateList(*node.left) : FilterValue(), formats_);
      case NodeKind::nkList:
        return EvaluateList(node);
    }
    throw EMemTableFilterError(
        FormatMessage("iClass Out of range (%d)", {std::to_string(static_cast<int>(node.kind))}));
  }

 private:
  FilterValue ReadField(const FilterNode& node) {
    const int number = node.field_number;
    // Blob fields go straight to GetText, before any IsNull check.
    if (IsBlobType(node.data_type)) return FilterValue::BorrowedString(record_->GetText(number));
    // A default FilterValue is null, and each operator below decides what a null means.
    if (record_->IsNull(number)) return {};
    switch (node.data_type) {
      case FT::ftSmallint:
      case FT::ftInteger:
      case FT::ftWord:
      case FT::ftAutoInc:
      case FT::ftLargeint:
        return FilterValue::Integer(record_->GetInteger(number));
      case FT::ftFloat:
      case FT::ftCurrency:
      case FT::ftBCD:
      case FT::ftFMTBcd:
        return FilterValue::Float(record_->GetFloat(number));
      case FT::ftDate:
      case FT::ftTime:
      case FT::ftDateTime:
      case FT::ftTimeStamp:
        return FilterValue::DateTime(record_->GetDateTime(number));
      case FT::ftBoolean:
        return FilterValue::Boolean(record_->GetBoolean(number));
      default:
        // Strings and every other remaining type are borrowed text from the record.
        return FilterValue::BorrowedString(record_->GetText(number));
    }
  }

  // Evaluates the first operand of a node so that it survives the evaluation
  // of the next one, which may read the record again.
  FilterValue EvaluateFirst(const FilterNode& first, const FilterNode* next) {
    FilterValue value = Evaluate(first);
    // Copies only when the next operand reads the record; a constant or fixed right side leaves
    // the value borrowed.
    if (next != nullptr && next->reads_record) value.Own();
    return value;
  }

  FilterValue EvaluateUnary(const FilterNode& node) {
    const FilterValue operand = Evaluate(*node.left);
    switch (node.op) {
      case Op::opIsNull:
        return FilterValue::Boolean(operand.IsNull());
      case Op::opIsNotNull:
        return FilterValue::Boolean(!operand.IsNull());
      default:
        // NOT of a null is null, while IS NULL and IS NOT NULL always give a boolean.
        if (operand.IsNull()) return {};
        return FilterValue::Boolean(!BooleanOf(operand, formats_));
    }
  }

  FilterValue EvaluateBinary(const FilterNode& node) {
    if (node.op == Op::opLike) return EvaluateLike(node);
    if (node.op == Op::opIn) return EvaluateIn(node);
    const FilterValue left = EvaluateFirst(*node.left, node.right.get());
    const FilterValue right = Evaluate(*node.right);
    const bool any_null = left.IsNull() || right.IsNull();
    switch (node.op) {
      case Op::opAnd:
      case Op::opOr: {
        // Both sides are always evaluated, and a null on either side makes AND and OR false: null
        // OR true is false.
        if (any_null) return FilterValue::Boolean(false);
        const bool a = BooleanOf(left, formats_);
        const bool b = BooleanOf(right, formats_);
        return FilterValue::Boolean(node.op == Op::opAnd ? a && b : a || b);
      }
      case Op::opAdd:
        return any_null ? FilterValue() : AddValues(left, right, formats_);
      case Op::opSubtract:
        return any_null ? FilterValue() : SubtractValues(left, right, formats_);
      case Op::opMultiply:
        return any_null ? FilterValue() : MultiplyValues(left, right, formats_);
      case Op::opDivide:
        return any_null ? FilterValue() : DivideValues(left, right, formats_);
      default:
        break;
    }
    // A comparison with a null is false, so both = and <> fail.
    if (any_null) return FilterValue::Boolean(false);
    const int order = CompareValues(left, right, formats_);
    switch (node.op) {
      case Op::opEqual:
        return FilterValue::Boolean(order == 0);
      case Op::opNotEqual:
        return FilterValue::Boolean(order != 0);
      case Op::opLess:
        return FilterValue::Boolean(order < 0);
      case Op::opGreater:
        return FilterValue::Boolean(order > 0);
      case Op::opLessEqual:
        return FilterValue::Boolean(order <= 0);
      case Op::opGreaterEqual:
        return FilterValue::Boolean(order >= 0);
      default:
        throw EMemTableFilterError(FormatMessage("Operator not supported (%d).",
                                                 {std::to_string(static_cast<int>(node.op))}));
    }
  }

  FilterValue EvaluateLike(const FilterNode& node) {
    const FilterNode& subject = LikeSubject(*node.left);
    std::string subject_storage;
    // A precompiled pattern means the right side is never evaluated per record.
    if (node.pattern) {
      const FilterValue value = Evaluate(subject);
      if (value.IsNull()) return FilterValue::Boolean(false);
      return FilterValue::Boolean(node.pattern->Matches(TextOf(value, formats_, subject_storage)));
    }
    const FilterValue value = EvaluateFirst(subject, node.right.get());
    const FilterValue pattern = Evaluate(*node.right);
    if (value.IsNull() || pattern.IsNull()) return FilterValue::Boolean(false);
    std::string pattern_storage;
    return FilterValue::Boolean(MatchMask(TextOf(value, formats_, subject_storage),
                                          TextOf(pattern, formats_, pattern_storage)));
  }

  // = and <> of a field's text against a string constant, maybe only its
  // first characters, maybe in the locale's upper case.
  FilterValue EvaluateCompare(const FilterNode& node) {
    const FilterValue value = Evaluate(*node.left);
    if (value.IsNull()) return FilterValue::Boolean(false);
    std::string storage;
    std::string_view text = TextOf(value, formats_, storage);
    if (node.prefix_length > 0)
      text = FirstCharacters(text, static_cast<size_t>(node.prefix_length));
    const bool equal =
        node.case_insensitive ? SameTextLocale(text, node.compare_text) : text == node.compare_text;
    return FilterValue::Boolean(node.op == Op::opEqual ? equal : !equal);
  }

  FilterValue EvaluateIn(const FilterNode& node) {
    const FilterValue left = EvaluateFirst(*node.left, node.right.get());
    const FilterValue right = Evaluate(*node.right);
    if (left.IsNull() || right.IsNull()) return FilterValue::Boolean(false);
    if (right.kind() != FilterValue::Kind::kList)
      return FilterValue::Boolean(CompareValues(left, right, formats_) == 0);
    for (const FilterValue& item : right.AsList()) {
      // Null list items are skipped rather than failing the whole test.
      if (!item.IsNull() && CompareValues(left, item, formats_) == 0)
        return FilterValue::Boolean(true);
    }
    return FilterValue::Boolean(false);
  }

  // A chain of one element gives that element as text; a longer one a list.
  FilterValue EvaluateList(const FilterNode& chain) {
    if (!chain.right) {
      FilterValue value = Evaluate(*chain.left);
      // Other single values become their text; 5 becomes "5".
      if (value.IsNull() || value.kind() == FilterValue::Kind::kString) return value;
      std::string storage;
      return FilterValue::String(std::string(TextOf(value, formats_, storage)));
    }
    std::vector<FilterValue> items;
    for (const FilterNode* link = &chain; link != nullptr; link = link->right.get()) {
      // Each item is kept owned when the next link reads the record, so earlier borrowed texts do
      // not dangle.
      items.push_back(EvaluateFirst(*link->left, link->right.get()));
    }
    return FilterValue::List(std::move(items));
  }

  FilterRecord* record_;
  // Held by reference, so the settings must outlive the evaluator.
  const FormatSettings& formats_;
};

bool IsFixed(const FilterNode& node) {
  switch (node.kind) {
    case NodeKind::nkField:
      return false;
    case NodeKind::nkConst:
      return true;
    case NodeKind::nkFunction:
      if (node.function == FilterFunction::kGetDate) return false;
      break;
    default:
      break;
  }
  // Relies on the children's is_fixed being set already, which the leaves-first order of
  // PrepareForEvaluation ensures.
  return (!node.left || node.left->is_fixed) && (!node.right || node.right->is_fixed);
}

bool IsTextField(FieldType type) {
  switch (type) {
    case FT::ftString:
    case FT::ftFixedChar:
    case FT::ftMemo:
    case FT::ftFmtMemo:
      return true;
    default:
      return false;
  }
}

// Compare nodes pass only for LIKE, so = on text fails the check; the whole subtree is checked
// recursively.
bool NodeMatchesTextOnly(const FilterNode& node) {
  bool allowed = false;
  switch (node.kind) {
    case NodeKind::nkField:
      return IsTextField(node.data_type);
    case NodeKind::nkConst:
    case NodeKind::nkList:
      allowed = true;
      break;
    case NodeKind::nkUnary:
      allowed = node.op == Op::opNot || node.op == Op::opIsNull || node.op == Op::opIsNotNull;
      break;
    case NodeKind::nkBinary:
      allowed = node.op == Op::opAnd || node.op == Op::opOr || node.op == Op::opLike;
      break;
    case NodeKind::nkCompare:
      allowed = node.op == Op::opLike;
      break;
    case NodeKind::nkFunction:
      allowed = node.function == FilterFunction::kUpper || node.function == FilterFunction::kLower;
      break;
  }
  return allowed && (!node.left || NodeMatchesTextOnly(*node.left)) &&
         (!node.right || NodeMatchesTextOnly(*node.right));
}

void CollectFieldsRead(const FilterNode& node, std::vector<int>& fields) {
  // Fields are listed in the order of their first appearance, left before right, and a linear
  // search drops repeats.
  if (node.kind == NodeKind::nkField &&
      std::find(fields.begin(), fields.end(), node.field_number) == fields.end())
    fields.push_back(node.field_number);
  if (node.left) CollectFieldsRead(*node.left, fields);
  if (node.right) CollectFieldsRead(*node.right, fields);
}

}  // namespace

std::vector<int> FieldsRead(const FilterTree& tree) {
  std::vector<int> fields;
  CollectFieldsRead(tree.Root(), fields);
  return fields;
}

bool MatchesTextOnly(const FilterTree& tree) {
  return NodeMatchesTextOnly(tree.Root());
}

bool EvaluateFilterTree(const FilterTree& tree, FilterRecord& record) {
  Evaluator evaluator(&record, tree.Formats());
  // BooleanOf raises when the result is null.
  return BooleanOf(evaluator.Evaluate(tree.Root()), tree.Formats());
}

void PrepareForEvaluation(FilterNode& root, const FormatSettings& formats) {
  // Children first, so IsFixed sees their flags.
  if (root.left) PrepareForEvaluation(*root.left, formats);
  if (root.right) PrepareForEvaluation(*root.right, formats);
  root.is_fixed = IsFixed(root);
  if (IsLike(root) && root.right->is_fixed) {
    // A pattern that fails to evaluate or to compile is left to each
    // evaluation, which then raises its error for every record as it should.
    try {
      // A null record is enough here, because a fixed subtree holds no field node.
      const FilterValue pattern = Evaluator(nullptr, formats).Evaluate(*root.right);
      std::string storage;
      // A null pattern leaves `pattern` unset, so each evaluation tries again and yields false.
      if (!pattern.IsNull())
        root.pattern = std::make_unique<MaskMatcher>(TextOf(pattern, formats, storage));
    } catch (const Exception&) {
      root.pattern.reset();
    }
  }
  if (root.kind == NodeKind::nkCompare && root.op != Op::opLike) {
    // The right side's constant string is copied once, so EvaluateCompare never evaluates the
    // right side.
    root.compare_text = root.right->value.AsString();
  }
}

}  // namespace notavo
