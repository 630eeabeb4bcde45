#pragma once

#include <stdexcept>
#include <string>

namespace notavo::cli {

// A command that cannot be done as asked; the tool prints the message and
// exits with 1, as it does for the engine's own failures.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& message) : std::runtime_error(message) {}
};

// A command line the tool does not understand; it prints the message with a
// usage line and exits with 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace notavo::cli
