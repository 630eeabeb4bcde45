#pragma once

#include <cstdint>
#include <string_view>

namespace notavo {

// CRC-32 (the polynomial of zlib and PNG, reflected, initial and final value
// 0xFFFFFFFF) of the bytes: what the history file's records carry to tell a
// damaged or torn record from an intact one. Extend continues a checksum over
// more bytes, so that a large body need not be held in one piece.
uint32_t Crc32(std::string_view bytes);
uint32_t ExtendCrc32(uint32_t crc, std::string_view bytes);

}  // namespace notavo
