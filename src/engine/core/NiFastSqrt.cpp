/*
 * Fills the lookup table behind NiFastSqrt during static initialisation and releases it at exit; a
 * lookup that finds no table builds it again.
 */
#include "engine/core/NiFastSqrt.h"

#include "foundation/VoskMem.h"

#include <cmath>

std::uint32_t* NiFastSqrtTable = nullptr;

void NiFastSqrtBuildTable()
{
    if (NiFastSqrtTable)
        return;
    auto* puiTable = static_cast<std::uint32_t*>(VoskMem::Alloc(256 * sizeof(std::uint32_t)));
    if (!puiTable)
        return;
    // Both roots lie in [1, 2), so only their mantissa bits are kept and the lookup supplies the
    // exponent. Input 2.25 uses entry 128 + 16: sqrt(2 + 16/64) = 1.5.
    for (std::uint32_t i = 0; i < 128; i++) {
        const float fLow = std::sqrt(1.0f + static_cast<float>(i) / 128.0f);
        const float fHigh = std::sqrt(2.0f + static_cast<float>(i) / 64.0f);
        puiTable[i] = std::bit_cast<std::uint32_t>(fLow) & 0x7FFFFFu;
        puiTable[128 + i] = std::bit_cast<std::uint32_t>(fHigh) & 0x7FFFFFu;
    }
    NiFastSqrtTable = puiTable;
}

namespace {

// Builds the table before main and frees it at process exit.
struct FastSqrtTableLifetime {
    FastSqrtTableLifetime() { NiFastSqrtBuildTable(); }
    ~FastSqrtTableLifetime()
    {
        std::uint32_t* puiTable = NiFastSqrtTable;
        NiFastSqrtTable = nullptr;
        VoskMem::Free(puiTable);
    }
};

FastSqrtTableLifetime s_kFastSqrtTableLifetime;

} // namespace
