#pragma once

#include <cstdint>
#include <initializer_list>

namespace notavo {

enum class FilterOption : uint8_t {
  foCaseInsensitive,   // string comparisons with constants ignore the locale's letter case
  foNoPartialCompare,  // a trailing star in an = or <> constant is an ordinary character
};

// A set of filter options; the card table's is empty.
class FilterOptions {
 public:
  constexpr FilterOptions() = default;
  constexpr FilterOptions(std::initializer_list<FilterOption> options) {
    for (FilterOption option : options) bits_ |= Bit(option);
  }

  constexpr bool Contains(FilterOption option) const { return (bits_ & Bit(option)) != 0; }

  friend constexpr bool operator==(FilterOptions, FilterOptions) = default;

 private:
  static constexpr uint8_t Bit(FilterOption option) {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(option));
  }
  uint8_t bits_ = 0;
};

}  // namespace notavo
