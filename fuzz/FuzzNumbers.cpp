// Number texts and tuning curves: scanned numbers become the keys of an
// interpolated formula that is prepared and evaluated across its range.
#include "FuzzCommon.h"
#include "foundation/VoskFormula.h"
#include "foundation/VoskNumberText.h"

#include <cmath>
#include <cstdint>
#include <string>

// Cuts the input at commas, semicolons and spaces, and scans each piece's start twice, as a double
// for the key's x and as an integer for its y. Prepare must follow the last key and precede the
// evaluations, which sample nine points from -1e6 to 1e6.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CVoskInterpolatedFormula formula;
    formula.SetRanges(-1e6f, 1e6f, -1e6f, 1e6f, static_cast<std::int32_t>(size % 3), 1);
    std::size_t at = 0;
    for (int keys = 0; at < text.size() && keys < 64; ++keys) {
        const VoskNumberText::FloatResult x = VoskNumberText::ScanDouble(text.c_str() + at);
        const VoskNumberText::IntResult y = VoskNumberText::ScanInt(text.c_str() + at);
        if (x.found && !x.overflow)
            formula.AddKey(VoskNumberText::ToFloat(x.value), static_cast<float>(y.value));
        const std::size_t next = text.find_first_of(",; ", at);
        if (next == std::string::npos)
            break;
        // In "1,2" the comma is at index 1, so the next scan starts at 2.
        at = next + 1;
    }
    formula.Prepare();
    for (int i = -4; i <= 4; ++i)
        (void)formula.Evaluate(static_cast<float>(i) * 250000.0f);
    return 0;
}
