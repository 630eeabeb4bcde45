/*
 * Builds error messages and raises or reports them: dataset messages get a "name: " prefix,
 * placeholders are filled by position, and errors nobody can catch go to one process-wide handler.
 * The handler lives in a function-local static, so setting it and reporting share the same object.
 */
#include "table/errors.h"

#include <cstdio>
#include <utility>

namespace notavo {

std::string MessageForDataSet(std::string_view dataset_name, std::string_view message) {
  // "Orders" with "Field not found" gives "Orders: Field not found"; an empty name leaves the
  // message unchanged.
  if (dataset_name.empty()) return std::string(message);
  std::string text(dataset_name);
  text += ": ";
  text += message;
  return text;
}

void DatabaseError(std::string_view message, std::string_view dataset_name) {
  throw EDatabaseError(MessageForDataSet(dataset_name, message));
}

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string text;
  text.reserve(pattern.size() + 32);
  auto next = args.begin();
  // Each %s or %d takes the next argument as text, whichever letter it is; once the arguments run
  // out, later placeholders stay in the result as written.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == 's' || pattern[i + 1] == 'd') && next != args.end()) {
      text += *next++;
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

namespace {
ApplicationErrorHandler& Handler() {
  static ApplicationErrorHandler handler;
  return handler;
}
}  // namespace

void SetApplicationErrorHandler(ApplicationErrorHandler handler) {
  Handler() = std::move(handler);
}

void ReportApplicationError(const std::exception& error) {
  if (Handler()) {
    Handler()(error);
  } else {
    // Without a handler the message still reaches standard error instead of being lost.
    std::fprintf(stderr, "%s\n", error.what());
  }
}

}  // namespace notavo
