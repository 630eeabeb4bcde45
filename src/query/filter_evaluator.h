#pragma once

#include <vector>

#include "query/filter_record.h"
#include "query/filter_tree.h"
#include "query/format_settings.h"

namespace notavo {

// Evaluates a parsed filter for one record and tells whether the record passes.
// Raises EMaskException for a bad LIKE pattern, EMemTableFilterError for
// function arguments that cannot be read, and EConvertError or EMathError for
// values that do not convert or compute; a null result does not convert.
bool EvaluateFilterTree(const FilterTree& tree, FilterRecord& record);

// Whether the tree does no more than read text fields and match them:
// fields of the string and memo types, constants, LIKE, AND, OR, NOT, IS
// [NOT] NULL, UPPER and LOWER. Such a tree asks its record only IsNull and
// GetText, and its result depends on nothing but the record's text: records
// may be evaluated from several threads at once, and a record's result stands
// while its text does.
bool MatchesTextOnly(const FilterTree& tree);

// The numbers of the fields the tree reads, each once.
std::vector<int> FieldsRead(const FilterTree& tree);

// Readies a freshly built tree for evaluation: marks the parts that are the
// same for every record and builds fixed LIKE patterns once. The parser calls it.
void PrepareForEvaluation(FilterNode& root, const FormatSettings& formats);

}  // namespace notavo
