#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace notavo {

// Sets (or, given nullopt, unsets) an environment variable for as long as it
// lives, then puts back what was there.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const std::optional<std::string>& value)
      : name_(name), old_value_(Get(name)) {
    Set(name_, value);
  }
  ~ScopedEnvironmentVariable() { Set(name_, old_value_); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return value;
  }

  const char* name_;
  std::optional<std::string> old_value_;
};

}  // namespace notavo
