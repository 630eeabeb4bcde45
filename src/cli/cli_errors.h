#pragma once

#include <string>

#include "text/exception.h"

namespace notavo::cli {

// The tool's own refusals. Unlike the engine's messages, theirs are UTF-8:
// they quote what the user typed or imported.

// A command that cannot be done as asked; the tool prints the message and
// exits with 1, as it does for the engine's own failures.
class CommandError : public Exception {
 public:
  explicit CommandError(const std::string& message) : Exception(message) {}
};

// A command line the tool does not understand; it prints the message with a
// usage line and exits with 2.
class UsageError : public Exception {
 public:
  explicit UsageError(const std::string& message) : Exception(message) {}
};

}  // namespace notavo::cli
