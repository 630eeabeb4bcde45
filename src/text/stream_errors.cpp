/*
 * Appends the C library's text for errno after a newline; zero adds nothing.
 */
#include "text/stream_errors.h"

#include <cstring>

namespace notavo {

std::string WithSystemReason(std::string_view message, int error_number) {
  std::string text(message);
  if (error_number != 0) text.append("\n").append(std::strerror(error_number));
  return text;
}

}  // namespace notavo
