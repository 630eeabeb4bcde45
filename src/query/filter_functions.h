#pragma once

#include "query/filter_tree.h"
#include "query/filter_value.h"
#include "query/format_settings.h"

namespace notavo {

// The value of a filter function. `arguments` is what the argument chain gave:
// the single argument as text (null stays null), or the list of them, or null
// for a call without arguments.
FilterValue CallFilterFunction(FilterFunction function, const FilterValue& arguments,
                               const FormatSettings& formats);

}  // namespace notavo
