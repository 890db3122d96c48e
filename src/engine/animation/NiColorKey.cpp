// Colour keys (base and linear): stream layout, comparison and blending.
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyArrayOps.h"

namespace {

// Maps one linear colour key to and from five consecutive floats: time, then red, green, blue and
// alpha. The Load and Save instantiations in the linear row take their layout from here, so Unpack
// and Pack must use the same order and FIELDS must match the indices used. Floats 2, 1, 0.5, 0, 1
// become a key at time 2 with colour (1, 0.5, 0, 1).
struct LinearTraits {
    static constexpr unsigned int FIELDS = 5;
    static void Unpack(NiLinearColorKey& k, const float* f)
    {
        k.m_fTime = f[0];
        k.m_Color = NiColorA(f[1], f[2], f[3], f[4]);
    }
    static void Pack(const NiLinearColorKey& k, float* f)
    {
        f[0] = k.m_fTime;
        f[1] = k.m_Color.r;
        f[2] = k.m_Color.g;
        f[3] = k.m_Color.b;
        f[4] = k.m_Color.a;
    }
};

using NiKeyArray::CopyNone;
using NiKeyArray::CreateNone;
using NiKeyArray::DeleteNone;
using NiKeyArray::LoadNone;
using NiKeyArray::SaveNone;

// Writes opaque black without touching u or either key, so the result is defined even for null
// keys.
void InterpolateNone(float, NiAnimKey*, NiAnimKey*, void* out)
{
    *static_cast<NiColorA*>(out) = NiColorA(0.0f, 0.0f, 0.0f, 1.0f);
}

void InterpolateLinear(float u, NiAnimKey* k0, NiAnimKey* k1, void* out)
{
    const NiColorA& c0 = static_cast<NiColorKey*>(k0)->m_Color;
    const NiColorA& c1 = static_cast<NiColorKey*>(k1)->m_Color;
    const float v = 1.0f - u;
    *static_cast<NiColorA*>(out) =
        NiColorA(v * c0.r + u * c1.r, v * c0.g + u * c1.g, v * c0.b + u * c1.b, v * c0.a + u * c1.a);
}

// Compares a single pair of keys exactly, with no tolerance. It reads only the base fields, so
// both rows can share it.
bool Equal(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiColorKey* x = static_cast<const NiColorKey*>(a);
    const NiColorKey* y = static_cast<const NiColorKey*>(b);
    return x->m_fTime == y->m_fTime && x->m_Color == y->m_Color;
}

} // namespace

bool RegisterColorKeyType()
{
    static bool s_bRegistered = false;
    NiKeyOps ops = {LoadNone, SaveNone, CopyNone, CreateNone, DeleteNone, InterpolateNone,
                    Equal,    nullptr,  nullptr,  nullptr,    nullptr,    nullptr};
    // Row 3 x 5 + 0 = 15; the linear class below takes row 16.
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_COLOR, KEYTYPE_NONE), ops, s_bRegistered);
}

bool RegisterLinearColorKeyType()
{
    static bool s_bRegistered = false;
    NiKeyOps ops = {NiKeyArray::Load<NiLinearColorKey, LinearTraits>,
                    NiKeyArray::Save<NiLinearColorKey, LinearTraits>,
                    NiKeyArray::Copy<NiLinearColorKey>,
                    NiKeyArray::Create<NiLinearColorKey>,
                    NiKeyArray::Delete,
                    InterpolateLinear,
                    Equal,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr};
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_COLOR, KEYTYPE_LINEAR), ops, s_bRegistered);
}
