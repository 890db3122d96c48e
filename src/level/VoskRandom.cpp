// Project random numbers (see VoskRandom.h).
#include "level/VoskRandom.h"

namespace {

// The first draw takes 23 successive values from the shared generator and so advances it; later
// draws only walk the table, so reseeding the generator after that no longer changes what is
// handed out.
constexpr int kTableSize = 23;
std::int32_t s_aiTable[kTableSize];
bool s_bFilled = false;
int s_iNext = 0;
std::uint32_t s_uiCurrent = 0xABCDEF;

} // namespace

CVoskRandom& VoskRandomGlobal()
{
    static CVoskRandom s_kRandom(1);
    return s_kRandom;
}

std::int32_t VoskRandomTableNext()
{
    if (!s_bFilled) {
        for (std::int32_t& value : s_aiTable)
            value = VoskRandomGlobal().Next();
        s_bFilled = true;
    }
    const std::int32_t value = s_aiTable[s_iNext];
    s_iNext = s_iNext == kTableSize - 1 ? 0 : s_iNext + 1;
    s_uiCurrent = static_cast<std::uint32_t>(value);
    return value;
}

std::uint32_t VoskRandomTableCurrent() { return s_uiCurrent; }
