#pragma once

#include <stdexcept>
#include <string>

namespace notavo {

// The root of every failure the system reports. The message is the exact text
// a user sees (UTF-8, like all text inside the engine).
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

}  // namespace notavo
