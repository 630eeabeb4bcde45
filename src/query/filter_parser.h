#pragma once

#include <memory>
#include <string_view>

#include "query/filter_field_catalog.h"
#include "query/filter_options.h"
#include "query/filter_tree.h"
#include "query/format_settings.h"

namespace notavo {

// Parses a filter text against the fields of a dataset. Blanks and control
// characters at both ends are ignored; an empty text gives nullptr (no filter).
// Every error raises EDatabaseError with the language's message, such as
// "Filter expression incorrectly terminated" or "zebCards: Field 'X' not found".
// Errors in LIKE patterns are left to the evaluation.
std::unique_ptr<FilterTree> ParseFilterText(const FilterFieldCatalog& fields, std::string_view text,
                                            FilterOptions options, const FormatSettings& formats);

}  // namespace notavo
