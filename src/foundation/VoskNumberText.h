// Locale-free reading of decimal numbers at the start of a text, with explicit
// 32-bit and float range checks; shared by the string and value-list readers.
#pragma once

#include <cstdint>

namespace VoskNumberText {

// White space as the C library's isspace in the "C" locale.
inline bool IsSpace(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
}

struct IntResult {
    bool found;         // at least one digit was read
    bool overflow;      // the number does not fit 32 bits
    std::int32_t value; // saturated to the 32-bit range; 0 when nothing was found
};

// Leading white space, an optional sign, decimal digits.
IntResult ScanInt(const char* text);

struct FloatResult {
    bool found;    // a decimal number was read
    bool overflow; // its magnitude exceeds the double range
    double value;  // +-HUGE_VAL on overflow, 0 when nothing was found
};

// Leading white space, an optional sign, digits with an optional point (at least one
// digit), an optional exponent. No hex, infinity or NaN words.
FloatResult ScanDouble(const char* text);

// Rounds a double to float as the hardware does, without undefined conversions.
float ToFloat(double value);

} // namespace VoskNumberText
