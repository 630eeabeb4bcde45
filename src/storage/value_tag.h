#pragma once

#include <cstdint>
#include <string_view>

namespace notavo {

// The byte in front of every value of the data file, saying how the bytes
// after it are read (see value_writer.h for the layout). A byte read from a
// file may hold any value, not only these.
enum class ValueTag : uint8_t {
  kEndOfList = 0x00,
  kList = 0x01,
  kInt8 = 0x02,
  kInt16 = 0x03,
  kInt32 = 0x04,
  kExtended = 0x05,
  kString = 0x06,
  kFalse = 0x08,
  kTrue = 0x09,
  kLongString = 0x0C,
  kUtf16String = 0x12,
  kInt64 = 0x13,
  kUtf8String = 0x14,
};

// The bare bytes a data file starts with, before its first value.
inline constexpr std::string_view kFileSignature = "TPF0";

}  // namespace notavo
