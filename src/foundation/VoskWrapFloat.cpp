// Wrapping a float into a half-open range.
#include "foundation/VoskWrapFloat.h"

#include <cmath>

float VoskWrapFloat(float value, float low, float high)
{
    const float span = high - low;
    if (span == 0.0f)
        return low;
    float r = value - std::floor((value - low) / span) * span;
    // Rounding can land a value just below low on high itself; that is low's place.
    if (span > 0.0f && r >= high)
        r = low;
    return r;
}
