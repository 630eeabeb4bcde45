#include "storage/checksum.h"

#include <array>

#include "storage/little_endian.h"

namespace notavo {

namespace {

// Eight tables, so that eight bytes are taken at a time ("slicing by eight"):
// listing a history checks the head of every record, and a byte at a time
// was a third of the pass.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeTables() {
  CrcTables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t value = byte;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    tables[0][byte] = value;
  }
  for (size_t slice = 1; slice < tables.size(); ++slice) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      const uint32_t previous = tables[slice - 1][byte];
      tables[slice][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr CrcTables kTables = MakeTables();

}  // namespace

uint32_t ExtendCrc32(uint32_t crc, std::string_view bytes) {
  uint32_t state = ~crc;
  const char* at = bytes.data();
  size_t left = bytes.size();
  for (; left >= 8; at += 8, left -= 8) {
    const uint32_t low = LoadLittleEndian<uint32_t>(at) ^ state;
    const uint32_t high = LoadLittleEndian<uint32_t>(at + 4);
    state = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
            kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^
            kTables[2][(high >> 8) & 0xFF] ^ kTables[1][(high >> 16) & 0xFF] ^
            kTables[0][high >> 24];
  }
  for (; left > 0; ++at, --left) {
    state = kTables[0][(state ^ static_cast<unsigned char>(*at)) & 0xFF] ^ (state >> 8);
  }
  return ~state;
}

uint32_t Crc32(std::string_view bytes) {
  return ExtendCrc32(0, bytes);
}

}  // namespace notavo
