// Decimal number reading with explicit range checks (see VoskNumberText.h).
#include "foundation/VoskNumberText.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace VoskNumberText {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Passes leading white space and one optional sign; says whether the sign was minus.
const char* SkipSpaceAndSign(const char* p, bool& negative)
{
    while (IsSpace(*p))
        ++p;
    // The sign is noted before it is passed. At most one is passed, so "+-5" stops at the minus
    // and counts as no number.
    negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    return p;
}
} // namespace

IntResult ScanInt(const char* text)
{
    IntResult r{false, false, 0};
    if (!text)
        return r;
    bool negative = false;
    const char* p = SkipSpaceAndSign(text, negative);
    if (!IsDigit(*p))
        return r;
    r.found = true;
    // Accumulate until the magnitude is past every 32-bit value, then only skip.
    constexpr std::int64_t kPastRange = 2147483649LL;
    std::int64_t magnitude = 0;
    for (; IsDigit(*p); ++p) {
        // Testing before the step bounds the value: at most 2147483648 * 10 + 9, well inside 64
        // bits, however many digits follow.
        if (magnitude < kPastRange)
            magnitude = magnitude * 10 + (*p - '0');
    }
    if (negative) {
        // The negative side reaches one further: -2147483648 fits, while 2147483648 without a sign
        // overflows.
        r.overflow = magnitude > 2147483648LL;
        r.value =
            r.overflow ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(-magnitude);
    } else {
        r.overflow = magnitude > 2147483647LL;
        r.value =
            r.overflow ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
    }
    return r;
}

FloatResult ScanDouble(const char* text)
{
    FloatResult r{false, false, 0.0};
    if (!text)
        return r;
    bool negative = false;
    const char* p = SkipSpaceAndSign(text, negative);
    // The conversion starts behind the sign, because from_chars does not take a leading plus; the
    // minus is applied at the end.
    const char* start = p;
    // Decimal exponent of the first significant digit, for telling overflow from
    // underflow when the conversion reports the value out of range.
    long long leadExponent = 0;
    bool significant = false;
    int intDigits = 0;
    for (; IsDigit(*p); ++p, ++intDigits) {
        if (!significant && *p != '0') {
            significant = true;
            // For now this is the index of the first nonzero digit; the digit count turns it into
            // an exponent below. For "00123" the index is 2, and 5 - 1 - 2 gives 2, as in 1.23e2.
            leadExponent = intDigits;
        }
    }
    if (significant)
        leadExponent = intDigits - 1 - leadExponent;
    int fracDigits = 0;
    if (*p == '.') {
        const char* q = p + 1;
        for (; IsDigit(*q); ++q, ++fracDigits) {
            if (!significant && *q != '0') {
                significant = true;
                // For "0.005" two zeros precede the 5, which gives -3.
                leadExponent = -(fracDigits + 1);
            }
        }
        if (intDigits > 0 || fracDigits > 0)
            p = q;
    }
    if (intDigits == 0 && fracDigits == 0)
        return r;
    r.found = true;
    long long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-') {
            negativeExponent = *q == '-';
            ++q;
        }
        // An exponent mark without digits is not part of the number: "1e+" reads as 1.
        if (IsDigit(*q)) {
            for (; IsDigit(*q); ++q) {
                // Stopping here keeps a long exponent from overflowing while it stays far outside
                // the double range.
                if (exponent < 100000000)
                    exponent = exponent * 10 + (*q - '0');
            }
            if (negativeExponent)
                exponent = -exponent;
            p = q;
        }
    }
    double value = 0.0;
    auto res = std::from_chars(start, p, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // "1e400" has the sum 0 + 400 and overflows; "1e-400" has a negative sum and becomes 0.
        if (significant && leadExponent + exponent >= 0) {
            r.overflow = true;
            value = HUGE_VAL;
        } else {
            value = 0.0;
        }
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    r.value = negative ? -value : value;
    return r;
}

float ToFloat(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    double magnitude = std::fabs(value);
    // Converting a double beyond the float range is undefined in C++, so only magnitudes up to
    // FLT_MAX reach the cast.
    if (magnitude <= FLT_MAX)
        return static_cast<float>(value);
    // Halfway between the largest float and the next power of two rounds to infinity.
    constexpr double kHalfwayToInfinity = 0x1.ffffffp127;
    float result = magnitude < kHalfwayToInfinity ? FLT_MAX : std::numeric_limits<float>::infinity();
    return value < 0 ? -result : result;
}

} // namespace VoskNumberText
