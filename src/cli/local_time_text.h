#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "table/date_time.h"

namespace notavo::cli {

// The moment a card was created, as the tool shows and takes it: local time
// "YYYY-MM-DDTHH:MM:SS.mmm". Nothing for a moment outside the years 1 to 9999.
std::optional<std::string> FormatLocalTime(TDateTime value);

// Takes "YYYY-MM-DDTHH:MM:SS" with an optional ".mmm" (exactly three digits);
// nothing for any other text or for a date or time that does not exist.
std::optional<TDateTime> ParseLocalTime(std::string_view text);

}  // namespace notavo::cli
