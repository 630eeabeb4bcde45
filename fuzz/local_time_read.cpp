// Arbitrary bytes as a local time to read, and their first eight as a moment
// to show. Text that is no local time gives nothing, never a crash; a time
// read shows as the same text, with ".000" when it had no milliseconds; a
// moment shown reads back as one that shows the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cli/local_time_text.h"

namespace {

constexpr size_t kWithoutMilliseconds = 19;  // "YYYY-MM-DDTHH:MM:SS"

void ReadText(std::string_view text) {
  const std::optional<notavo::TDateTime> moment = notavo::cli::ParseLocalTime(text);
  if (!moment) return;
  const std::string expected =
      std::string(text) + (text.size() == kWithoutMilliseconds ? ".000" : "");
  if (notavo::cli::FormatLocalTime(*moment) != expected) __builtin_trap();
}

void ShowMoment(notavo::TDateTime value) {
  const std::optional<std::string> shown = notavo::cli::FormatLocalTime(value);
  if (!shown) return;
  const std::optional<notavo::TDateTime> again = notavo::cli::ParseLocalTime(*shown);
  if (!again || notavo::cli::FormatLocalTime(*again) != shown) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= sizeof(notavo::TDateTime)) {
    notavo::TDateTime value;
    std::memcpy(&value, data, sizeof value);
    ShowMoment(value);
  }
  return 0;
}
