// CRC-32 string hash (polynomial 0x04C11DB7, most significant bit first) that keys
// sound types by name.
#pragma once

#include <cstdint>

// Texts of fewer than four characters (and null) hash to 0; a text of exactly four
// characters hashes to its bytes read big-endian.
std::uint32_t VoskStringHash(const char* text);
