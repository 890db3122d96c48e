// Text of keys on the standard layout with and without shift, by keyboard scan
// code: the fallback when no layout can be asked, and the shifted forms of keys
// whose layout character matches it.
#pragma once

#include <cstdint>

// The character of a key, 0 when the key gives none (function, cursor and
// modifier keys). Letters are small without shift and capital with it.
std::uint8_t InputStandardKeyText(std::uint8_t scanCode, bool shift);

// The shifted form of a character of the standard layout (a letter's capital, a
// digit's or mark's upper symbol); the character itself when it has none.
std::uint8_t InputStandardShifted(std::uint8_t c);
