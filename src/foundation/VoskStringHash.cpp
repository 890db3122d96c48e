// CRC-32 by polynomial division without the augmenting zero bytes.
#include "foundation/VoskStringHash.h"

#include <array>
#include <cstring>

namespace {

// Hashes a text with a 256-entry table built at compile time, taking the first four bytes as the
// starting register and feeding in the rest one by one.
constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
        table[i] = r;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x04C11DB7u && kTable[255] == 0xB1F740B4u);

} // namespace

std::uint32_t VoskStringHash(const char* text)
{
    if (!text)
        return 0;
    std::size_t n = std::strlen(text);
    if (n < 4)
        return 0;
    auto byte = [text](std::size_t i) {
        // Without the unsigned step a char above 127 could sign-extend and overwrite the higher
        // bytes in the OR.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
    };
    // Inverted here and again at the end, so "abcd" gives 0x61626364.
    std::uint32_t r = ((byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3)) ^ 0xFFFFFFFFu;
    for (std::size_t i = 4; i < n; ++i)
        r = ((r << 8) | byte(i)) ^ kTable[r >> 24];
    return r ^ 0xFFFFFFFFu;
}
