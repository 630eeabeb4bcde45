#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace notavo {

// Byte order of every multi-byte number in the data file, whatever the host's.

template <typename Integer>
void StoreLittleEndian(Integer value, char* bytes) {
  auto bits = static_cast<std::make_unsigned_t<Integer>>(value);
  for (size_t i = 0; i < sizeof(Integer); ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
}

template <typename Integer>
Integer LoadLittleEndian(const char* bytes) {
  using Bits = std::make_unsigned_t<Integer>;
  Bits bits = 0;
  for (size_t i = 0; i < sizeof(Integer); ++i) {
    bits |= static_cast<Bits>(static_cast<Bits>(static_cast<unsigned char>(bytes[i])) << (8 * i));
  }
  return static_cast<Integer>(bits);
}

// The same at an offset of a byte string, which must hold the number's bytes.
template <typename Integer>
void PutLittleEndianAt(std::string& bytes, size_t at, Integer value) {
  StoreLittleEndian(value, bytes.data() + at);
}

template <typename Integer>
Integer GetLittleEndianAt(std::string_view bytes, size_t at) {
  return LoadLittleEndian<Integer>(bytes.data() + at);
}

}  // namespace notavo
