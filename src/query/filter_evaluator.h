#pragma once

#include "query/filter_record.h"
#include "query/filter_tree.h"
#include "query/format_settings.h"

namespace notavo {

// Evaluates a parsed filter for one record and tells whether the record passes.
// Raises EMaskException for a bad LIKE pattern, EMemTableFilterError for
// function arguments that cannot be read, and EConvertError or EMathError for
// values that do not convert or compute; a null result does not convert.
bool EvaluateFilterTree(const FilterTree& tree, FilterRecord& record);

// Readies a freshly built tree for evaluation: marks the parts that are the
// same for every record and builds fixed LIKE patterns once. The parser calls it.
void PrepareForEvaluation(FilterNode& root, const FormatSettings& formats);

}  // namespace notavo
