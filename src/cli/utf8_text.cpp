/*
 * Helpers for UTF-8 at the tool's edge: dropping a leading byte order mark, refusing invalid text
 * with a named error, and repairing messages for output.
 */
#include "cli/utf8_text.h"

#include "cli/cli_errors.h"
#include "text/utf8.h"

namespace notavo::cli {

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string CheckedUtf8(std::string_view text, std::string_view what) {
  // The copy is made only once the whole text has passed.
  if (!IsValidUtf8(text)) throw CommandError(std::string(what) + " is not valid UTF-8.");
  return std::string(text);
}

std::string MessageToUtf8(std::string_view message) {
  return ValidUtf8(message);
}

}  // namespace notavo::cli
