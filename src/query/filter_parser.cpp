/*
 * Parses filter text into a FilterNode tree by recursive descent. Precedence rises from OR through
 * AND, NOT, a single comparison (including LIKE, IN and IS [NOT] NULL), then + and -, then * and
 * /, up to primaries. Each level returns a Parsed carrying the node, whether it holds an
 * aggregate, and its depth. The helpers that join operands check types and retype constants that
 * sit beside fields or dates. Parse requires the whole text to be consumed and the result to be
 * boolean. Build then rewrites the tree, after which ParseFilterText hands it to
 * PrepareForEvaluation and wraps it in a FilterTree.
 */
#include "query/filter_parser.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "query/date_time_text.h"
#include "query/filter_evaluator.h"
#include "query/filter_lexer.h"
#include "query/number_text.h"
#include "table/errors.h"
#include "text/character_rules.h"
#include "text/utf8.h"

namespace notavo {
namespace {

using NodePtr = std::unique_ptr<FilterNode>;
using FT = FieldType;
using Op = FilterOperator;

// String constants are cut to this many bytes when read and again when converted.
constexpr size_t kMaxConstantText = 255;
// Trees are walked recursively, and parentheses are parsed so: both are kept
// well inside what the stack holds.
constexpr int kMaxTreeDepth = 1000;
// Counts the ParseDisjunction calls still open: the top level, each parenthesis, each IN list item
// and each function argument.
constexpr int kMaxNesting = 200;

bool IsStringType(FT type) {
  // GUID fields count as strings, so their constants stay text.
  return type == FT::ftString || type == FT::ftFixedChar || type == FT::ftWideString ||
         type == FT::ftGuid;
}

bool IsNumericType(FT type) {
  switch (type) {
    case FT::ftSmallint:
    case FT::ftInteger:
    case FT::ftWord:
    case FT::ftAutoInc:
    case FT::ftLargeint:
    case FT::ftFloat:
    case FT::ftCurrency:
    case FT::ftBCD:
    case FT::ftFMTBcd:
      return true;
    default:
      return false;
  }
}

bool IsBytesType(FT type) {
  return type == FT::ftBytes || type == FT::ftVarBytes;
}

bool IsBytesOrBlob(const FilterNode& node) {
  return IsBytesType(node.data_type) || IsBlobType(node.data_type);
}

bool IsComparison(Op op) {
  return op == Op::opEqual || op == Op::opNotEqual || op == Op::opLess || op == Op::opGreater ||
         op == Op::opLessEqual || op == Op::opGreaterEqual;
}

// Gives the comparison seen from the other side, for use when operands are swapped: 5 < PRICE
// becomes PRICE > 5. Equality, inequality and other operators stay as they are.
Op Reversed(Op op) {
  switch (op) {
    case Op::opLess:
      return Op::opGreater;
    case Op::opGreater:
      return Op::opLess;
    case Op::opLessEqual:
      return Op::opGreaterEqual;
    case Op::opGreaterEqual:
      return Op::opLessEqual;
    default:
      return op;
  }
}

[[noreturn]] void TypeMismatch() {
  DatabaseError("Type mismatch in expression");
}

struct FunctionInfo {
  std::string_view name;
  FilterFunction function;
  FT result_type;
};

// result_type becomes the call node's data type, which the arithmetic and comparison checks then
// use. For example, YEAR(D) + 1 is a number plus a number.
constexpr FunctionInfo kFunctions[] = {
    {"UPPER", FilterFunction::kUpper, FT::ftString},
    {"LOWER", FilterFunction::kLower, FT::ftString},
    {"TRIM", FilterFunction::kTrim, FT::ftString},
    {"TRIMLEFT", FilterFunction::kTrimLeft, FT::ftString},
    {"TRIMRIGHT", FilterFunction::kTrimRight, FT::ftString},
    {"SUBSTRING", FilterFunction::kSubstring, FT::ftString},
    {"YEAR", FilterFunction::kYear, FT::ftInteger},
    {"MONTH", FilterFunction::kMonth, FT::ftInteger},
    {"DAY", FilterFunction::kDay, FT::ftInteger},
    {"HOUR", FilterFunction::kHour, FT::ftInteger},
    {"MINUTE", FilterFunction::kMinute, FT::ftInteger},
    {"SECOND", FilterFunction::kSecond, FT::ftInteger},
    {"DATE", FilterFunction::kDate, FT::ftDate},
    {"TIME", FilterFunction::kTime, FT::ftTime},
    {"GETDATE", FilterFunction::kGetDate, FT::ftDateTime},
};

// These have no entry in kFunctions. They are parsed only so that they can be refused in a filter.
constexpr std::string_view kAggregates[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};

const FunctionInfo* FindFunction(std::string_view name) {
  for (const FunctionInfo& info : kFunctions) {
    if (SameText(name, info.name)) return &info;
  }
  return nullptr;
}

bool IsAggregateName(std::string_view name) {
  for (std::string_view aggregate : kAggregates) {
    if (SameText(name, aggregate)) return true;
  }
  return false;
}

// A parsed operand. An aggregate call only lives until the expression is
// refused for it, so it is carried as a placeholder constant.
struct Parsed {
  NodePtr node;
  // Set for an aggregate call or for any expression that contains one.
  bool aggregate = false;
  // The height of the node's subtree with list links counted, kept at or below kMaxTreeDepth.
  int depth = 1;
};

int CheckedDepth(int depth) {
  if (depth > kMaxTreeDepth) DatabaseError("Filter expression is nested too deeply");
  return depth;
}

// The depth of an nkList chain of these operands.
int ChainDepth(const std::vector<Parsed>& operands) {
  int depth = 0;
  for (size_t i = 0; i < operands.size(); ++i) {
    // Element i hangs i + 1 list nodes down the chain, so three operands of depth 1 give max(2, 3,
    // 4) = 4.
    depth = std::max(depth, static_cast<int>(i) + 1 + operands[i].depth);
  }
  return depth;
}

NodePtr MakeNode(NodeKind kind, Op op, FT type) {
  auto node = std::make_unique<FilterNode>();
  node->kind = kind;
  node->op = op;
  node->data_type = type;
  return node;
}

NodePtr MakeConstant(FT type, FilterValue raw) {
  auto node = MakeNode(NodeKind::nkConst, Op::opNone, type);
  node->value = std::move(raw);
  return node;
}

NodePtr MakeList(std::vector<NodePtr> elements) {
  NodePtr chain;
  // Built from the back, so each list node's right is the rest of the chain. An empty vector gives
  // a null chain, and reads_record rises from any element below.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    auto list = MakeNode(NodeKind::nkList, Op::opNone, (*it)->data_type);
    list->reads_record = (*it)->reads_record || (chain && chain->reads_record);
    list->left = std::move(*it);
    list->right = std::move(chain);
    chain = std::move(list);
  }
  return chain;
}

bool IsTypedConstant(const FilterNode& node) {
  // NULL is the constant of unknown type. Excluding it keeps NULL from taking a field's type, so
  // BuildStringComparison can still recognise it.
  return node.kind == NodeKind::nkConst && node.data_type != FT::ftUnknown;
}

bool IsStringConstant(const FilterNode& node) {
  return node.kind == NodeKind::nkConst && IsStringType(node.data_type);
}

bool IsField(const FilterNode& node) {
  return node.kind == NodeKind::nkField;
}

// Aggregates summarise all records; combined with a value of one record they mean nothing.
bool CombineAggregate(std::initializer_list<const Parsed*> operands) {
  // Raises when one operand holds an aggregate and another reads the record. Otherwise returns
  // whether any operand holds an aggregate.
  bool aggregate = false;
  bool record_varying = false;
  for (const Parsed* operand : operands) {
    aggregate = aggregate || operand->aggregate;
    record_varying = record_varying || operand->node->reads_record;
  }
  if (aggregate && record_varying)
    DatabaseError("Operation cannot mix aggregate value with record-varying value");
  return aggregate;
}

// Holds references to the catalog and the formats, so both must outlive the parser.
// ParseFilterText uses it once, as a temporary.
class Parser {
 public:
  Parser(const FilterFieldCatalog& fields, std::string_view text, FilterOptions options,
         const FormatSettings& formats)
      : fields_(fields),
        options_(options),
        formats_(formats),
        lexer_(text, formats.decimal_separator) {
    // token_ always holds the first token not yet consumed, and every parse method starts on its
    // own first token.
    Advance();
  }

  NodePtr Parse() {
    Parsed root = ParseDisjunction();
    // The checks run in this order. A = 1 B fails as incorrectly terminated, COUNT(*) > 1 fails as
    // an aggregate, and A + 1 with A a number field fails as not boolean.
    if (token_.kind != TokenKind::kEnd) DatabaseError("Filter expression incorrectly terminated");
    if (root.aggregate) DatabaseError("Aggregate expressions not allowed in filters");
    if (root.node->data_type != FT::ftBoolean)
      DatabaseError("Incorrectly formed filter expression");
    // The root is a logical operand, so a bare boolean field ACTIVE becomes ACTIVE <> false.
    Build(root.node, true);
    return std::move(root.node);
  }

 private:
  void Advance() { token_ = lexer_.Next(); }

  bool AtKeyword(std::string_view keyword) const {
    // AND, OR and NOT reach the parser as names and are told apart only here, by their text with
    // letter case ignored.
    return token_.kind == TokenKind::kName && SameText(token_.text, keyword);
  }

  [[noreturn]] void Expected(std::string_view what) const {
    DatabaseError(FormatMessage("%s expected but %s found", {what, DescribeToken(token_)}));
  }

  Parsed ParseDisjunction() {
    // Not restored on error, because an error ends the parse.
    if (++nesting_ > kMaxNesting) DatabaseError("Filter expression is nested too deeply");
    Parsed left = ParseConjunction();
    while (AtKeyword("OR")) {
      Advance();
      Parsed right = ParseConjunction();
      left = Logical(Op::opOr, std::move(left), std::move(right));
    }
    --nesting_;
    return left;
  }

  Parsed ParseConjunction() {
    Parsed left = ParseNegation();
    while (AtKeyword("AND")) {
      Advance();
      Parsed right = ParseNegation();
      left = Logical(Op::opAnd, std::move(left), std::move(right));
    }
    return left;
  }

  Parsed ParseNegation() {
    // NOT takes a single comparison, so NOT A = 1 AND B = 2 parses as (NOT A = 1) AND B = 2.
    if (!AtKeyword("NOT")) return ParseComparison();
    Advance();
    Parsed operand = ParseComparison();
    if (IsBytesOrBlob(*operand.node)) TypeMismatch();
    return Unary(Op::opNot, std::move(operand));
  }

  Parsed ParseComparison() {
    Parsed left = ParseSum();
    // Each operand takes at most one comparison. In A = B = C the second = is left for the caller,
    // which refuses it.
    switch (token_.kind) {
      case TokenKind::kEqual:
        return ParseComparisonRight(Op::opEqual, std::move(left));
      case TokenKind::kNotEqual:
        return ParseComparisonRight(Op::opNotEqual, std::move(left));
      case TokenKind::kLess:
        return ParseComparisonRight(Op::opLess, std::move(left));
      case TokenKind::kGreater:
        return ParseComparisonRight(Op::opGreater, std::move(left));
      case TokenKind::kLessEqual:
        return ParseComparisonRight(Op::opLessEqual, std::move(left));
      case TokenKind::kGreaterEqual:
        return ParseComparisonRight(Op::opGreaterEqual, std::move(left));
      case TokenKind::kLike:
        return ParseComparisonRight(Op::opLike, std::move(left));
      case TokenKind::kIsNull:
        Advance();
        return Unary(Op::opIsNull, std::move(left));
      case TokenKind::kIsNotNull:
        Advance();
        return Unary(Op::opIsNotNull, std::move(left));
      case TokenKind::kIn:
        Advance();
        return ParseInList(std::move(left));
      default:
        return left;
    }
  }

  Parsed ParseComparisonRight(Op op, Parsed left) {
    Advance();
    Parsed right = ParseSum();
    return Comparison(op, std::move(left), std::move(right));
  }

  Parsed ParseInList(Parsed left) {
    if (token_.kind != TokenKind::kLeftParen) Expected("'('");
    Advance();
    // Checked before the values are parsed, so IN () gets its own message.
    if (token_.kind == TokenKind::kRightParen) DatabaseError("IN predicate list may not be empty");
    std::vector<Parsed> values = ParseValueList(false);
    // The tested value and the value chain sit side by side under the IN node.
    const int depth = CheckedDepth(std::max(left.depth, ChainDepth(values)) + 1);
    if (IsBytesOrBlob(*left.node)) TypeMismatch();
    bool aggregate = left.aggregate;
    bool record_varying = left.node->reads_record;
    std::vector<NodePtr> elements;
    for (Parsed& value : values) {
      if (IsBytesOrBlob(*value.node)) TypeMismatch();
      // Against a date-time value, a constant is read as that type, so D IN ('1/1/2024') converts
      // the text as a date.
      if (IsDateTimeType(left.node->data_type) && IsTypedConstant(*value.node))
        value.node->data_type = left.node->data_type;
      aggregate = aggregate || value.aggregate;
      record_varying = record_varying || value.node->reads_record;
      elements.push_back(std::move(value.node));
    }
    if (aggregate && record_varying)
      DatabaseError("Operation cannot mix aggregate value with record-varying value");
    auto node = MakeNode(NodeKind::nkBinary, Op::opIn, FT::ftBoolean);
    node->left = std::move(left.node);
    node->right = MakeList(std::move(elements));
    node->reads_record = record_varying;
    return {std::move(node), aggregate, depth};
  }

  // Values separated by commas up to a closing parenthesis, which a function
  // call may leave out at the end of the text.
  std::vector<Parsed> ParseValueList(bool closing_optional) {
    // Each value is a full expression. With closing_optional, the end of the text closes a
    // function call, so A = UPPER(B at the very end is accepted.
    std::vector<Parsed> values;
    while (true) {
      values.push_back(ParseDisjunction());
      if (token_.kind == TokenKind::kComma) {
        Advance();
      } else if (token_.kind == TokenKind::kRightParen) {
        Advance();
        return values;
      } else if (token_.kind == TokenKind::kEnd && closing_optional) {
        return values;
      } else {
        Expected("')' or ','");
      }
    }
  }

  Parsed ParseSum() {
    Parsed left = ParseProduct();
    // Left-associative, so 10 - 3 - 2 is (10 - 3) - 2.
    while (token_.kind == TokenKind::kPlus || token_.kind == TokenKind::kMinus) {
      const Op op = token_.kind == TokenKind::kPlus ? Op::opAdd : Op::opSubtract;
      Advance();
      Parsed right = ParseProduct();
      left = Arithmetic(op, std::move(left), std::move(right));
    }
    return left;
  }

  Parsed ParseProduct() {
    Parsed left = ParsePrimary();
    while (token_.kind == TokenKind::kStar || token_.kind == TokenKind::kSlash) {
      const Op op = token_.kind == TokenKind::kStar ? Op::opMultiply : Op::opDivide;
      Advance();
      Parsed right = ParsePrimary();
      left = Arithmetic(op, std::move(left), std::move(right));
    }
    return left;
  }

  Parsed ParsePrimary() {
    switch (token_.kind) {
      case TokenKind::kName: {
        // A function's name calls the function only when ( follows. Otherwise it is looked up as a
        // field, so a field named DATE still works.
        if ((FindFunction(token_.text) != nullptr || IsAggregateName(token_.text)) &&
            lexer_.NextCharacterIs('(')) {
          return ParseFunction();
        }
        if (SameText(token_.text, "NULL")) return Constant(FT::ftUnknown, FilterValue());
        // The locale's true and false words become boolean constants, kept as text until
        // ConvertConstant.
        if (SameText(token_.text, formats_.true_text) ||
            SameText(token_.text, formats_.false_text)) {
          return Constant(FT::ftBoolean, FilterValue::String(token_.text));
        }
        return Field();
      }
      case TokenKind::kBracketedName:
        return Field();
      case TokenKind::kString: {
        std::string text = token_.text.substr(0, kMaxConstantText);
        return Constant(FT::ftString, FilterValue::String(std::move(text)));
      }
      case TokenKind::kNumber:
        // A number stays text, typed as ftFloat, until a field beside it retypes it. Build
        // converts it later.
        return Constant(FT::ftFloat, FilterValue::String(token_.text));
      case TokenKind::kLeftParen: {
        Advance();
        Parsed inner = ParseDisjunction();
        if (token_.kind != TokenKind::kRightParen) Expected("')'");
        Advance();
        return inner;
      }
      default:
        // Expected raises, so no path runs past the switch.
        Expected("Expression");
    }
  }

  Parsed Constant(FT type, FilterValue raw) {
    Advance();
    return {MakeConstant(type, std::move(raw))};
  }

  Parsed Field() {
    const FilterField* field = fields_.Find(token_.text);
    if (field == nullptr) {
      // The dataset name goes with the error, and the catalog uses it to prefix not-found
      // messages.
      DatabaseError(FormatMessage("Field '%s' not found", {token_.text}), fields_.DatasetName());
    }
    // Calculated, lookup and aggregate fields are refused here, so only other kinds of field reach
    // the tree.
    if (field->kind == FieldKind::fkCalculated || field->kind == FieldKind::fkLookup ||
        field->kind == FieldKind::fkAggregate) {
      DatabaseError(
          FormatMessage("Field '%s' cannot be used in a filter expression", {token_.text}));
    }
    auto node = MakeNode(NodeKind::nkField, Op::opNone, field->type);
    node->field_name = token_.text;
    node->field_number = field->number;
    node->reads_record = true;
    Advance();
    return {std::move(node)};
  }

  Parsed ParseFunction() {
    const std::string name = token_.text;
    Advance();  // the name
    // The opening parenthesis is known to be there, since ParsePrimary checked
    // NextCharacterIs('(').
    Advance();  // the opening parenthesis
    const FunctionInfo* info = FindFunction(name);
    // COUNT(*) is the only call that takes a star. Its closing parenthesis may be left off at the
    // end of the text.
    if (info == nullptr && SameText(name, "COUNT") && token_.kind == TokenKind::kStar) {
      Advance();
      if (token_.kind == TokenKind::kRightParen) {
        Advance();
      } else if (token_.kind != TokenKind::kEnd) {
        Expected("')'");
      }
      return AggregatePlaceholder();
    }
    std::vector<Parsed> arguments;
    if (token_.kind == TokenKind::kRightParen) {
      Advance();
    } else if (token_.kind != TokenKind::kEnd) {
      arguments = ParseValueList(true);
    }
    // Only GETDATE may be called with no arguments, so UPPER() or SUM() raises a type mismatch.
    if (arguments.empty() && (info == nullptr || info->function != FilterFunction::kGetDate))
      TypeMismatch();

    const int depth = CheckedDepth(ChainDepth(arguments) + 1);
    bool aggregate = info == nullptr;
    bool record_varying = false;
    std::vector<NodePtr> elements;
    for (Parsed& argument : arguments) {
      aggregate = aggregate || argument.aggregate;
      record_varying = record_varying || argument.node->reads_record;
      elements.push_back(std::move(argument.node));
    }
    // An aggregate's arguments are still parsed, so errors inside them are reported, and then they
    // are dropped in favour of the placeholder.
    if (info == nullptr) return AggregatePlaceholder();
    if (aggregate && record_varying)
      DatabaseError("Operation cannot mix aggregate value with record-varying value");
    auto node = MakeNode(NodeKind::nkFunction, Op::opNone, info->result_type);
    node->function_name = name;
    node->function = info->function;
    node->reads_record = record_varying;
    // left is the argument chain, which is null for GETDATE().
    node->left = MakeList(std::move(elements));
    return {std::move(node), aggregate, depth};
  }

  // A typed number with a null value, so aggregates pass the arithmetic and comparison checks
  // until Parse refuses them.
  static Parsed AggregatePlaceholder() { return {MakeConstant(FT::ftFloat, FilterValue()), true}; }

  static Parsed Unary(Op op, Parsed operand) {
    auto node = MakeNode(NodeKind::nkUnary, op, FT::ftBoolean);
    node->reads_record = operand.node->reads_record;
    node->left = std::move(operand.node);
    // Every unary node built here (NOT, IS NULL, IS NOT NULL) is boolean.
    return {std::move(node), operand.aggregate, CheckedDepth(operand.depth + 1)};
  }

  static Parsed Binary(Op op, FT type, Parsed left, Parsed right) {
    const bool aggregate = CombineAggregate({&left, &right});
    const int depth = CheckedDepth(std::max(left.depth, right.depth) + 1);
    auto node = MakeNode(NodeKind::nkBinary, op, type);
    node->reads_record = left.node->reads_record || right.node->reads_record;
    node->left = std::move(left.node);
    node->right = std::move(right.node);
    return {std::move(node), aggregate, depth};
  }

  static Parsed Logical(Op op, Parsed left, Parsed right) {
    // Operands are not required to be boolean here; only bytes and blobs are refused.
    if (IsBytesOrBlob(*left.node) || IsBytesOrBlob(*right.node)) TypeMismatch();
    return Binary(op, FT::ftBoolean, std::move(left), std::move(right));
  }

  static Parsed Comparison(Op op, Parsed left, Parsed right) {
    FilterNode& l = *left.node;
    FilterNode& r = *right.node;
    // A constant compared with a field is read as a value of that field.
    if (IsField(l) && IsTypedConstant(r)) {
      // In PRICE = 5, the 5 takes PRICE's type, which ConvertConstant later converts it to.
      r.data_type = l.data_type;
    } else if (IsField(r) && IsTypedConstant(l)) {
      l.data_type = r.data_type;
    }
    if (op == Op::opLike) {
      // LIKE on a blob field keeps its constant as text. A bytes field, or a bytes or blob value
      // on the right, is refused.
      if (IsBlobType(l.data_type) && IsTypedConstant(r)) r.data_type = FT::ftString;
      if (IsBytesType(l.data_type) || IsBytesOrBlob(r)) TypeMismatch();
    } else if (IsBytesOrBlob(l) || IsBytesOrBlob(r)) {
      TypeMismatch();
    }
    // Beside a date-time value that is not a field, as in DATE(X) = '1/1/2024', a text constant is
    // also read as a date-time.
    if (IsDateTimeType(l.data_type) && IsStringConstant(r)) r.data_type = l.data_type;
    if (IsDateTimeType(r.data_type) && IsStringConstant(l)) l.data_type = r.data_type;
    return Binary(op, FT::ftBoolean, std::move(left), std::move(right));
  }

  static Parsed Arithmetic(Op op, Parsed left, Parsed right) {
    FilterNode& l = *left.node;
    FilterNode& r = *right.node;
    if (IsBytesOrBlob(l) || IsBytesOrBlob(r)) TypeMismatch();
    // A text constant next to a number is a date, as in '1/31/2024' + 7.
    if (IsStringConstant(l) && IsNumericType(r.data_type)) l.data_type = FT::ftDateTime;
    if (IsStringConstant(r) && IsNumericType(l.data_type)) r.data_type = FT::ftDateTime;
    const FT lt = l.data_type;
    const FT rt = r.data_type;
    std::optional<FT> result;
    // In '1/31/2024' + 7 the text becomes ftDateTime, and a date-time plus a number gives
    // ftDateTime. D - 7 keeps D's type, and D1 - D2 gives a float. Any other mix, such as NAME *
    // 2, raises.
    if (IsNumericType(lt) && IsNumericType(rt)) {
      result = FT::ftFloat;
    } else if (op == Op::opAdd && IsStringType(lt) && IsStringType(rt)) {
      result = FT::ftString;
    } else if (op == Op::opAdd && ((IsDateTimeType(lt) && IsNumericType(rt)) ||
                                   (IsNumericType(lt) && IsDateTimeType(rt)))) {
      result = FT::ftDateTime;
    } else if (op == Op::opSubtract && IsDateTimeType(lt) && IsNumericType(rt)) {
      result = lt;
    } else if (op == Op::opSubtract && IsDateTimeType(lt) && IsDateTimeType(rt)) {
      result = FT::ftFloat;
    } else if (op == Op::opSubtract && IsStringType(lt) && IsDateTimeType(rt)) {
      // Only a constant takes the date-time type; a text field keeps its own type.
      if (l.kind == NodeKind::nkConst) l.data_type = rt;
      result = FT::ftFloat;
    }
    if (!result) TypeMismatch();
    return Binary(op, *result, std::move(left), std::move(right));
  }

  // Turns the parsed expression into the tree the evaluator receives.
  void Build(NodePtr& node, bool logical_operand) {
    // logical_operand is true where a boolean is expected: the root, the operands of AND and OR,
    // and the operand of NOT. There, a boolean field standing alone is tested against false.
    if (logical_operand && IsField(*node) && node->data_type == FT::ftBoolean) {
      node = BooleanFieldTest(std::move(node));
    }
    switch (node->kind) {
      case NodeKind::nkConst:
        ConvertConstant(*node);
        return;
      case NodeKind::nkField:
        return;
      case NodeKind::nkUnary:
        Build(node->left, node->op == Op::opNot);
        return;
      case NodeKind::nkBinary:
        if (node->op == Op::opAnd || node->op == Op::opOr) {
          Build(node->left, true);
          Build(node->right, true);
          return;
        }
        // The field goes on the left when only the right side is a field, so 5 < PRICE becomes
        // PRICE > 5.
        if (IsComparison(node->op) && IsField(*node->right) && !IsField(*node->left)) {
          std::swap(node->left, node->right);
          node->op = Reversed(node->op);
        }
        if (node->op == Op::opEqual || node->op == Op::opNotEqual || node->op == Op::opLike) {
          BuildStringComparison(node);
          // An IS [NOT] NULL replacement holds only the field, which needs no building.
          if (node->kind == NodeKind::nkUnary) return;
        }
        break;
      case NodeKind::nkCompare:
      case NodeKind::nkFunction:
      case NodeKind::nkList:
        break;
    }
    // Comparisons, functions and lists build their children as values, which converts their
    // constants.
    if (node->left) Build(node->left, false);
    if (node->right) Build(node->right, false);
  }

  static NodePtr BooleanFieldTest(NodePtr field) {
    auto node = MakeNode(NodeKind::nkBinary, Op::opNotEqual, FT::ftBoolean);
    node->reads_record = true;
    node->left = std::move(field);
    // The false constant is built as a boolean, so ConvertConstant leaves it alone.
    node->right = MakeConstant(FT::ftBoolean, FilterValue::Boolean(false));
    return node;
  }

  // =, <> and LIKE between a field and a constant: NULL becomes IS [NOT] NULL;
  // a string constant may become a prefix or case-insensitive comparison.
  void BuildStringComparison(NodePtr& node) {
    if (!IsField(*node->left) || node->right->kind != NodeKind::nkConst) return;
    FilterNode& constant = *node->right;
    // NAME = NULL becomes NAME IS NULL, and NAME <> NULL becomes NAME IS NOT NULL.
    if (constant.data_type == FT::ftUnknown) {
      if (node->op == Op::opLike) DatabaseError("NULL only allowed with '=' and '<>'");
      auto test = MakeNode(NodeKind::nkUnary,
                           node->op == Op::opEqual ? Op::opIsNull : Op::opIsNotNull, FT::ftBoolean);
      test->reads_record = true;
      test->left = std::move(node->left);
      node = std::move(test);
      return;
    }
    // An empty text, or a constant of another type, stays a plain comparison.
    if (!IsStringType(constant.data_type) || constant.value.AsString().empty()) return;
    int prefix_length = 0;
    const std::string_view text = constant.value.AsString();
    // A trailing star asks for a prefix match. NAME = 'Sm*' becomes a comparison of the first 2
    // characters against 'Sm', while a lone '*' stays a literal star.
    if (node->op != Op::opLike && !options_.Contains(FilterOption::foNoPartialCompare) &&
        text.size() >= 2 && text.back() == '*') {
      prefix_length = static_cast<int>(CountCharacters(text) - 1);
      constant.value = FilterValue::String(std::string(text.substr(0, text.size() - 1)));
    }
    const bool case_insensitive = options_.Contains(FilterOption::foCaseInsensitive);
    // The node becomes nkCompare only when an option or a prefix applies.
    if (case_insensitive || prefix_length != 0) {
      node->kind = NodeKind::nkCompare;
      node->case_insensitive = case_insensitive;
      node->prefix_length = prefix_length;
    }
  }

  void ConvertConstant(FilterNode& node) const {
    // Only typed constants still holding text are converted. NULL and values that are already
    // converted are skipped.
    if (node.data_type == FT::ftUnknown || node.value.kind() != FilterValue::Kind::kString) return;
    const std::string text(node.value.AsString());
    auto invalid = [&text](std::string_view what) {
      DatabaseError(FormatMessage("'%s' is not a valid %s", {text, what}));
    };
    switch (node.data_type) {
      case FT::ftString:
      case FT::ftFixedChar:
      case FT::ftWideString:
      case FT::ftGuid:
        node.value = FilterValue::String(text.substr(0, kMaxConstantText));
        return;
      case FT::ftSmallint:
      case FT::ftWord:
      case FT::ftInteger:
      case FT::ftAutoInc:
        node.value = FilterValue::Integer(ConvertInteger(text, node.data_type));
        return;
      case FT::ftBoolean: {
        // A boolean constant is the locale's true or false word, or a number where nonzero means
        // true. So FLAG = 0 compares with false and FLAG = 2 with true.
        if (SameText(text, formats_.true_text) || SameText(text, formats_.false_text)) {
          node.value = FilterValue::Boolean(SameText(text, formats_.true_text));
          return;
        }
        const auto number = ParseFloat(text, formats_.decimal_separator);
        if (!number) invalid("boolean value");
        node.value = FilterValue::Boolean(*number != 0);
        return;
      }
      case FT::ftFloat:
      case FT::ftCurrency:
      case FT::ftBCD:
      case FT::ftFMTBcd: {
        const auto number = ParseFloat(text, formats_.decimal_separator);
        if (!number) invalid("floating point value");
        node.value = FilterValue::Float(*number);
        return;
      }
      case FT::ftDate: {
        // Dates are read with the short date format, and times, below, with the long time format.
        const auto date = ParseDate(text, formats_, formats_.short_date_format);
        if (!date) invalid("date");
        node.value = FilterValue::DateTime(*date);
        return;
      }
      case FT::ftTime: {
        const auto time = ParseTime(text, formats_, formats_.long_time_format);
        if (!time) invalid("time");
        node.value = FilterValue::DateTime(*time);
        return;
      }
      case FT::ftDateTime:
      case FT::ftTimeStamp: {
        const auto date_time = ParseDateTime(text, formats_);
        if (!date_time) invalid("date and time");
        node.value = FilterValue::DateTime(*date_time);
        return;
      }
      default:
        // Any other type has no conversion for a constant.
        DatabaseError(FormatMessage("Constant is not correct type %s", {text}));
    }
  }

  static int64_t ConvertInteger(const std::string& text, FT type) {
    const auto number = ParseInteger(text);
    // The number must fit in 32 bits before the field's own range is checked. '3000000000' is not
    // a valid integer, while '70000' for a smallint field is out of range.
    const bool fits_32 = number && *number >= INT32_MIN && *number <= INT32_MAX;
    if (!fits_32) DatabaseError(FormatMessage("'%s' is not a valid integer value", {text}));
    const bool in_range = type == FT::ftSmallint ? *number >= INT16_MIN && *number <= INT16_MAX
                          : type == FT::ftWord   ? *number >= 0 && *number <= UINT16_MAX
                                                 : true;
    if (!in_range) DatabaseError("Constant out of range");
    return *number;
  }

  const FilterFieldCatalog& fields_;
  FilterOptions options_;
  const FormatSettings& formats_;
  FilterLexer lexer_;
  FilterToken token_;
  // How many ParseDisjunction calls are open, checked against kMaxNesting.
  int nesting_ = 0;
};

}  // namespace

std::unique_ptr<FilterTree> ParseFilterText(const FilterFieldCatalog& fields, std::string_view text,
                                            FilterOptions options, const FormatSettings& formats) {
  // Blank or empty text means no filter, and the caller gets nullptr.
  text = TrimBlanks(text);
  if (text.empty()) return nullptr;
  NodePtr root = Parser(fields, text, options, formats).Parse();
  // Runs after Build, so the evaluator prepares the final, rewritten tree.
  PrepareForEvaluation(*root, formats);
  return std::make_unique<FilterTree>(std::move(root), formats);
}

}  // namespace notavo
