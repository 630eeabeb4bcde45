#include "cli/utf8_text.h"

#include <unicode/ustring.h>

#include "cli/cli_errors.h"
#include "text/windows_1252.h"

namespace notavo::cli {

bool IsValidUtf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_CHAR_FOUND;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string FromUtf8(std::string_view utf8, std::string_view what) {
  std::string converted = Utf8ToWindows1252(utf8);
  if (Windows1252ToUtf8(converted) != utf8) {
    throw CommandError(std::string(what) +
                       " is not valid UTF-8 or holds characters that Windows-1252 cannot hold.");
  }
  return converted;
}

std::string MessageToUtf8(std::string_view message) {
  return IsValidUtf8(message) ? std::string(message) : Windows1252ToUtf8(message);
}

}  // namespace notavo::cli
