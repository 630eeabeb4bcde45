#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace notavo {

// A value handed to a search: null, an integer, a number, a truth value or
// text (UTF-8). The search converts it to the type of the field it meets.
using Variant = std::variant<std::monostate, int64_t, double, bool, std::string>;

inline bool IsNull(const Variant& value) {
  return std::holds_alternative<std::monostate>(value);
}

}  // namespace notavo
