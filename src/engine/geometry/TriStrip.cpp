// The growable triangle strip (see TriStrip.h).
#include "engine/geometry/TriStrip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Keeps one strip of fixed size and changes only how much of it is drawn. The constructor
// allocates the full arrays, hands them to a NiTriStripsData and sets the drawn length to zero.
// After that, callers write vertices in place and then call SetActiveLength, which rewrites the
// strip length and triangle count together and widens the bound from the positions it finds.
const float CTriStrip::kStartAlpha = std::bit_cast<float>(0x3EDDDDDDu);

CTriStrip::CTriStrip(const CTriStrip* source)
{
    auto* positions = new NiPoint3[kCapacity];
    auto* colors = new NiColorA[kCapacity];
    auto* textures = new NiPoint2[kCapacity];
    InitColorsAndUV(positions, colors, textures, source, kCapacity);
    auto* lengths = new std::uint16_t[1]{std::uint16_t(kCapacity)};
    auto* indices = new std::uint16_t[kCapacity];
    for (std::int32_t i = 0; i < kCapacity; ++i)
        indices[i] = std::uint16_t(i);
    m_pkData = new NiTriStripsData(std::uint16_t(kCapacity), positions, nullptr, colors, textures,
                                   std::uint16_t(kCapacity - 2), 1, lengths, indices);
    // m_pkData must be set by now, because SetModelData accepts no other pointer.
    SetModelData(m_pkData);
    SetActiveLength(0);
}

void CTriStrip::SetModelData(NiGeometryData* data)
{
    if (data && data == m_pkData && GetModelData() != data)
        NiTriStrips::SetModelData(data);
}

void CTriStrip::InitColorsAndUV(NiPoint3* positions, NiColorA* colors, NiPoint2* textures,
                                const CTriStrip* source, std::int32_t count)
{
    count = std::clamp(count, 0, std::int32_t(kCapacity));
    if (source) {
        std::memcpy(static_cast<void*>(positions), source->GetPositions(), sizeof(NiPoint3) * count);
        std::memcpy(static_cast<void*>(colors), source->GetColors(), sizeof(NiColorA) * count);
        std::memcpy(static_cast<void*>(textures), source->GetTextureCoords(), sizeof(NiPoint2) * count);
        return;
    }
    // The fade-in divides as reals (a whole-number quotient would leave every
    // pair of it transparent); fewer than 8 vertices have no fade-in.
    const std::int32_t k = count / 8;
    // With 128 vertices k is 16: pair 0 is transparent, pair 8 has half of kStartAlpha, and pairs
    // from 16 on have all of it. With k = 0 the test fails for each pair, so nothing is divided by
    // zero.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t pair = i / 2;
        const float a = pair < k ? float(pair) / float(k) * kStartAlpha : kStartAlpha;
        positions[i] = NiPoint3(0.0f, 0.0f, 0.0f);
        colors[i] = NiColorA(1.0f, 1.0f, 1.0f, a);
        textures[i] = NiPoint2(0.0f, (i & 1) ? 1.0f : 0.0f);
    }
}

void CTriStrip::SetActiveLength(std::int32_t n)
{
    NiTriStripsData* data = GetStripsData();
    n = std::clamp(n, 0, m_iCapacity - 2);
    // The length starts at -1, so the constructor's call with 0 still gets through and cuts the
    // strip's length entry from 128 to 0. At an unchanged length the arrays are not marked, so a
    // caller that rewrote vertices must call MarkDataChanged itself.
    if (n != m_iActiveLength) {
        data->GetStripLengths()[0] = std::uint16_t(n < 1 ? 0 : n + 2);
        data->SetTriangleCount(std::uint16_t(n));
        MarkDataChanged();
        m_iActiveLength = n;
        if (n == 0) {
            // The stored radius goes with the bound, so that the next ribbon
            // in this strip gets a bound of its own.
            data->SetBound(NiBound(NiPoint3(0.0f, 0.0f, 0.0f), 0.0f));
            m_fBoundRadiusSquared = 0.0f;
            return;
        }
    }
    if (n <= 0)
        return;
    const NiPoint3* v = GetPositions();
    const std::int32_t m = n + 2;
    // The last two vertices stand for the far end, so they must be written before this call. A far
    // end 100 units away gives 10000 * 1.1 + 400 = 11400, a radius of about 106.8.
    float d = (v[0] - v[m - 1]).SqrLength();
    d = std::max(d, (v[0] - v[m - 2]).SqrLength());
    const float r2 = d * 1.1f + 400.0f;
    if (r2 > m_fBoundRadiusSquared) {
        data->SetBound(NiBound(v[0], std::sqrt(r2)));
        m_fBoundRadiusSquared = r2;
    }
}
