// CRC-32 (the polynomial 0xEDB88320, as PNG chunks and the saved game's
// checksum file use it).
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of the bytes.
std::uint32_t VoskCrc32(const std::uint8_t* bytes, std::size_t count);
