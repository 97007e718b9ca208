// CRC-32 as zip and PNG compute it (reflected polynomial 0xEDB88320).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qb {

// The CRC-32 of `bytes`; pass the result of an earlier call as `crc` to go on over a
// byte run given in parts.
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
uint32_t crc32(std::string_view text, uint32_t crc = 0);

} // namespace qb
