// Render states of the device renderer.
#include "engine/render/NiDX7RenderState.h"

#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/scene/NiDitherProperty.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiShadeProperty.h"
#include "engine/scene/NiSpecularProperty.h"
#include "engine/scene/NiStencilProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiWireframeProperty.h"
#include "engine/scene/NiZBufferProperty.h"

#include <cmath>
#include <cstring>

namespace {

// Engine blend function 0..10 -> device blend.
constexpr std::uint32_t kBlendTable[NiDX7RenderState::BLEND_COUNT] = {
    gfx::BLEND_ONE,       gfx::BLEND_ZERO,         gfx::BLEND_SRCCOLOR,    gfx::BLEND_INVSRCCOLOR,
    gfx::BLEND_DESTCOLOR, gfx::BLEND_INVDESTCOLOR, gfx::BLEND_SRCALPHA,    gfx::BLEND_INVSRCALPHA,
    gfx::BLEND_DESTALPHA, gfx::BLEND_INVDESTALPHA, gfx::BLEND_SRCALPHASAT,
};

// Engine alpha and depth tests 0..7 (ALWAYS first) -> device compare.
constexpr std::uint32_t kTestTable[NiDX7RenderState::TEST_COUNT] = {
    gfx::CMP_ALWAYS,  gfx::CMP_LESS,     gfx::CMP_EQUAL,        gfx::CMP_LESSEQUAL,
    gfx::CMP_GREATER, gfx::CMP_NOTEQUAL, gfx::CMP_GREATEREQUAL, gfx::CMP_NEVER,
};

// Engine stencil tests 0..7 (NEVER first) -> device compare 1..8.
constexpr std::uint32_t kStencilTestTable[NiDX7RenderState::TEST_COUNT] = {
    gfx::CMP_NEVER,   gfx::CMP_LESS,     gfx::CMP_EQUAL,        gfx::CMP_LESSEQUAL,
    gfx::CMP_GREATER, gfx::CMP_NOTEQUAL, gfx::CMP_GREATEREQUAL, gfx::CMP_ALWAYS,
};

// Engine stencil actions 0..5 -> device stencil operations 1..6.
constexpr std::uint32_t kStencilActionTable[NiDX7RenderState::STENCIL_ACTION_COUNT] = {
    gfx::STENCILOP_KEEP,    gfx::STENCILOP_ZERO,    gfx::STENCILOP_REPLACE,
    gfx::STENCILOP_INCRSAT, gfx::STENCILOP_DECRSAT, gfx::STENCILOP_INVERT,
};

// (stencil draw mode x 2 + mirror) -> device cull mode.
constexpr std::uint32_t kCullTable[NiDX7RenderState::DRAW_MODE_COUNT * 2] = {
    gfx::CULL_CW,  gfx::CULL_CCW, gfx::CULL_CW,   gfx::CULL_CCW,
    gfx::CULL_CCW, gfx::CULL_CW,  gfx::CULL_NONE, gfx::CULL_NONE,
};

// Fog distances travel in the 32-bit state value as raw float bits, not as converted integers:
// 1.0f becomes 0x3F800000.
std::uint32_t FloatBits(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

std::uint32_t ColorByte(float channel)
{
    float v = channel * 255.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : std::uint32_t(std::lround(v));
}

// A property of the state, or the default of its kind.
template <class T>
T* PropertyOf(NiPropertyState* state, unsigned int type)
{
    // A null state asks for the shared default of the type; if either lookup gives nothing, the
    // default of T is used. The cast is unchecked, so type and T must name the same kind of
    // property.
    NiProperty* p = state ? state->GetProperty(type) : NiPropertyState::GetDefault(type);
    if (!p)
        p = T::GetDefault();
    return static_cast<T*>(p);
}

} // namespace

// Shared by all instances: while the depth is above 0, ApplyStencil uses the override mode in
// place of the property's draw mode and the mirror flag.
int NiDX7RenderState::ms_iCullOverrideDepth = 0;
std::uint32_t NiDX7RenderState::ms_uiCullOverrideMode = gfx::CULL_CCW;

// Only constructs the object. ProbeCapabilities and InitRenderStates are separate steps and belong
// in that order, because the initial fog table mode and depth buffer type depend on the flags the
// probe sets.
NiDX7RenderState* NiDX7RenderState::Create(gfx::Device* device, const gfx::DeviceDesc& caps)
{
    if (!device)
        return nullptr;
    return new NiDX7RenderState(device, caps);
}

NiDX7RenderState::NiDX7RenderState(gfx::Device* device, const gfx::DeviceDesc& caps)
    : m_pkDevice(device), m_kCaps(caps)
{
    m_pkDevice->AddRef();
    // The cache starts from what the device really holds, so that no state is
    // skipped because the cache believed a value the device never had.
    for (std::uint32_t s = 0; s < gfx::RS_COUNT; ++s) {
        std::uint32_t value = 0;
        if (gfx::Succeeded(m_pkDevice->GetRenderState(s, value)))
            m_auiStates[s] = value;
    }
    SetFogMaximum(1.0f);
}

NiDX7RenderState::~NiDX7RenderState() { m_pkDevice->Release(); }

void NiDX7RenderState::Release()
{
    if (--m_uiRefCount == 0)
        delete this;
}

void NiDX7RenderState::ProbeCapabilities()
{
    const gfx::PrimCaps& tri = m_kCaps.triCaps;
    // Table fog needs both bits. Without them InitRenderStates leaves the table mode off and fog
    // comes from the vertex mode.
    if ((tri.rasterCaps & gfx::RASTERCAPS_FOGTABLE) && (tri.rasterCaps & gfx::RASTERCAPS_ZFOG)) {
        SetFlag(TABLE_FOG, true);
        NiDX7Diagnostics::Progress("(Creation): Device supports per-pixel z-based fog");
    }
    m_uiSrcBlendMask = 0;
    m_uiDestBlendMask = 0;
    // Bit i stands for engine blend function i, not for the device value, so
    // GetUnsupportedFeatures can test a property's mode directly. Function 6 is BLEND_SRCALPHA and
    // takes bit 0x40.
    for (unsigned int i = 0; i < BLEND_COUNT; ++i) {
        std::uint32_t cap = gfx::BlendCap(kBlendTable[i]);
        if (tri.srcBlendCaps & cap)
            m_uiSrcBlendMask |= 1u << i;
        if (tri.destBlendCaps & cap)
            m_uiDestBlendMask |= 1u << i;
    }
    SetFlag(W_BUFFER, (tri.rasterCaps & gfx::RASTERCAPS_WBUFFER) != 0);
}

void NiDX7RenderState::InitRenderStates()
{
    bool tableFog = (m_uiFlags & TABLE_FOG) != 0;
    const std::uint32_t initial[][2] = {
        {gfx::RS_CULLMODE, gfx::CULL_CW},
        {gfx::RS_MONOENABLE, 0},
        {gfx::RS_LASTPIXEL, 0},
        {gfx::RS_STIPPLEENABLE, 0},
        {gfx::RS_STIPPLEDALPHA, 0},
        {gfx::RS_ANTIALIAS, 0},
        {gfx::RS_FILLMODE, gfx::FILL_SOLID},
        {gfx::RS_TEXTUREPERSPECTIVE, 1},
        {gfx::RS_SHADEMODE, gfx::SHADE_GOURAUD},
        {gfx::RS_COLORKEYENABLE, 0},
        {gfx::RS_ALPHABLENDENABLE, 0},
        {gfx::RS_SRCBLEND, gfx::BLEND_SRCALPHA},
        {gfx::RS_DESTBLEND, gfx::BLEND_INVSRCALPHA},
        {gfx::RS_ALPHATESTENABLE, 0},
        {gfx::RS_ALPHAFUNC, gfx::CMP_ALWAYS},
        {gfx::RS_ALPHAREF, 0},
        {gfx::RS_ZFUNC, gfx::CMP_ALWAYS},
        {gfx::RS_ZWRITEENABLE, 0},
        {gfx::RS_DITHERENABLE, 0},
        {gfx::RS_SPECULARENABLE, 0},
        {gfx::RS_FOGENABLE, 0},
        {gfx::RS_FOGTABLEMODE, tableFog ? gfx::FOG_LINEAR : gfx::FOG_NONE},
        {gfx::RS_FOGVERTEXMODE, gfx::FOG_LINEAR},
        {gfx::RS_RANGEFOGENABLE, 0},
        {gfx::RS_FOGCOLOR, 0},
        {gfx::RS_NORMALIZENORMALS, 0},
        {gfx::RS_ZENABLE, (m_uiFlags & W_BUFFER) ? gfx::ZB_USEW : gfx::ZB_TRUE},
    };
    // Forced, so the device is given every value even where the cache already holds it.
    for (const auto& s : initial)
        ForceRenderState(s[0], s[1]);
}

// Skipping an equal value is right only while every state change on this device goes through this
// cache.
void NiDX7RenderState::SetRenderState(std::uint32_t state, std::uint32_t value)
{
    if (state >= gfx::RS_COUNT || m_auiStates[state] == value)
        return;
    ForceRenderState(state, value);
}

void NiDX7RenderState::ForceRenderState(std::uint32_t state, std::uint32_t value)
{
    if (state >= gfx::RS_COUNT)
        return;
    // A refused value leaves the cache with what the device still holds.
    if (gfx::Succeeded(m_pkDevice->SetRenderState(state, value)))
        m_auiStates[state] = value;
}

// Alpha and the fog setup are skipped when the same property object comes again. The other render
// states are read from their properties each time, and the cache filters repeats.
void NiDX7RenderState::SetProperties(NiPropertyState* state)
{
    // Fade comes before alpha: it may clear m_spLastAlpha, and ApplyAlphaProperty must see that in
    // the same pass.
    ApplyFade(PropertyOf<NiFadeProperty>(state, NiProperty::FADE));

    NiProperty* wire = PropertyOf<NiWireframeProperty>(state, NiProperty::WIREFRAME);
    SetRenderState(gfx::RS_FILLMODE, (wire->GetFlags() & 1) ? gfx::FILL_WIREFRAME : gfx::FILL_SOLID);

    NiProperty* shade = PropertyOf<NiShadeProperty>(state, NiProperty::SHADE);
    SetRenderState(gfx::RS_SHADEMODE, (shade->GetFlags() & 1) ? gfx::SHADE_GOURAUD : gfx::SHADE_FLAT);

    ApplyAlphaProperty(PropertyOf<NiAlphaProperty>(state, NiProperty::ALPHA));
    ApplyZBuffer(PropertyOf<NiZBufferProperty>(state, NiProperty::ZBUFFER));
    ApplyFog(PropertyOf<NiFogProperty>(state, NiProperty::FOG));

    NiProperty* dither = PropertyOf<NiDitherProperty>(state, NiProperty::DITHER);
    SetRenderState(gfx::RS_DITHERENABLE, dither->GetFlags() & 1u);
    NiProperty* specular = PropertyOf<NiSpecularProperty>(state, NiProperty::SPECULAR);
    SetRenderState(gfx::RS_SPECULARENABLE, specular->GetFlags() & 1u);

    ApplyStencil(PropertyOf<NiStencilProperty>(state, NiProperty::STENCIL));
    ApplyMaterial(PropertyOf<NiMaterialProperty>(state, NiProperty::MATERIAL));
}

void NiDX7RenderState::ApplyFade(NiProperty* fade)
{
    // A faded object draws with a changed alpha property of the shared fade
    // state, so the alpha state must be applied again.
    std::uint32_t flags = fade->GetFlags();
    // The level sits in bits 3..10. Only 1..254 counts as a partial fade; at 0 or 255 the
    // remembered alpha property stays.
    unsigned int level = (flags >> 3) & 0xFF;
    if ((flags & NiFadeProperty::FADE_MASK) && level > 0 && level < 255)
        m_spLastAlpha = nullptr;
}

void NiDX7RenderState::ApplyAlphaProperty(NiAlphaProperty* alpha)
{
    if (!alpha)
        alpha = NiAlphaProperty::GetDefault();
    // Compared by identity, so flags edited in the same property object go unnoticed until
    // m_spLastAlpha changes or is cleared.
    if (!alpha || alpha == m_spLastAlpha)
        return;
    m_spLastAlpha = alpha;

    std::uint32_t flags = alpha->GetFlags();
    bool blend = (flags & NiAlphaProperty::ALPHA_BLEND_MASK) != 0;
    SetRenderState(gfx::RS_ALPHABLENDENABLE, blend ? 1u : 0u);
    if (blend) {
        // The source function is in bits 1..4, the destination in bits 5..8: flags of 0xED give 6
        // and 7, BLEND_SRCALPHA and BLEND_INVSRCALPHA. With blending off the old factors stay,
        // since the device does not use them.
        SetRenderState(gfx::RS_SRCBLEND, BlendValue((flags >> 1) & 0xF));
        SetRenderState(gfx::RS_DESTBLEND, BlendValue((flags >> 5) & 0xF));
    }
    bool test = (flags & NiAlphaProperty::TEST_ENABLE_MASK) != 0;
    SetRenderState(gfx::RS_ALPHATESTENABLE, test ? 1u : 0u);
    if (test) {
        // The test function is in bits 10..12: 0x1000 there means 4, CMP_GREATER.
        SetRenderState(gfx::RS_ALPHAFUNC, AlphaTestValue((flags >> 10) & 7));
        SetRenderState(gfx::RS_ALPHAREF, alpha->GetTestRef());
    }
}

void NiDX7RenderState::ApplyZBuffer(NiProperty* property)
{
    auto* zbuffer = static_cast<NiZBufferProperty*>(property);
    // Without the test every fragment passes; with it the property's function.
    SetRenderState(gfx::RS_ZFUNC,
                   zbuffer->GetZBufferTest() ? ZTestValue(zbuffer->GetTestFunction()) : gfx::CMP_ALWAYS);
    // Independent of the test: RS_ZENABLE is not touched here, so a property with the test off can
    // still write depth.
    SetRenderState(gfx::RS_ZWRITEENABLE, zbuffer->GetZBufferWrite() ? 1u : 0u);
}

// Distances and mode are worked out only when the fog property differs from the last one;
// SetCameraNearFar and SetFogMaximum clear m_spLastFog to force that.
void NiDX7RenderState::ApplyFog(NiFogProperty* fog)
{
    if (fog != m_spLastFog) {
        m_spLastFog = fog;
        if (!fog->GetFog()) {
            SetRenderState(gfx::RS_FOGENABLE, 0);
        } else {
            SetRenderState(gfx::RS_FOGENABLE, 1);
            float d = fog->GetDepth();
            // With near 1, far 1001 and depth 0.5, fog starts at 501. A fog maximum of 1 ends it
            // at 1001; a maximum of 0.5 gives factor 1 and an end of 1501, so the far plane gets
            // (1001 - 501) / 1000 = 0.5 of the fog.
            float start = m_fCameraFar - d * m_fCameraDepthRange;
            float end = m_fCameraFar + d * m_fCameraDepthRange * m_fFogMaximumFactor;
            SetRenderState(gfx::RS_FOGSTART, FloatBits(start));
            SetRenderState(gfx::RS_FOGEND, FloatBits(end));

            bool tableFog = (m_uiFlags & TABLE_FOG) != 0;
            // RS_RANGEFOGENABLE also tells which of the two setups is active, so the table and
            // vertex modes change only when the function switches. InitRenderStates gives the
            // starting pair.
            bool rangeOn = GetRenderState(gfx::RS_RANGEFOGENABLE) != 0;
            switch (fog->GetFogFunction()) {
            case NiFogProperty::FOG_Z_LINEAR:
                if (rangeOn) {
                    if (tableFog) {
                        SetRenderState(gfx::RS_FOGTABLEMODE, gfx::FOG_LINEAR);
                        SetRenderState(gfx::RS_FOGVERTEXMODE, gfx::FOG_NONE);
                    } else {
                        SetRenderState(gfx::RS_FOGVERTEXMODE, gfx::FOG_LINEAR);
                    }
                    SetRenderState(gfx::RS_RANGEFOGENABLE, 0);
                }
                break;
            case NiFogProperty::FOG_RANGE_SQ:
                if (!rangeOn) {
                    // Range fog is computed per vertex, so table fog has to give way to the vertex
                    // mode. Without table fog the vertex mode is linear already.
                    if (tableFog) {
                        SetRenderState(gfx::RS_FOGTABLEMODE, gfx::FOG_NONE);
                        SetRenderState(gfx::RS_FOGVERTEXMODE, gfx::FOG_LINEAR);
                    }
                    SetRenderState(gfx::RS_RANGEFOGENABLE, 1);
                }
                break;
            default: // vertex-alpha fog is not drawn
                SetRenderState(gfx::RS_FOGENABLE, 0);
                break;
            }
        }
    }
    // Outside the identity check, so a colour changed in the same property still reaches the
    // device. A colour of (1, 0.5, 0) gives 0xFF8000.
    const NiColor& c = fog->GetFogColor();
    SetRenderState(gfx::RS_FOGCOLOR, ColorByte(c.r) << 16 | ColorByte(c.g) << 8 | ColorByte(c.b));
}

void NiDX7RenderState::ApplyStencil(NiProperty* property)
{
    auto* stencil = static_cast<NiStencilProperty*>(property);
    if (stencil->GetStencilOn()) {
        SetRenderState(gfx::RS_STENCILENABLE, 1);
        SetRenderState(gfx::RS_STENCILFUNC, StencilTestValue(stencil->GetStencilFunction()));
        SetRenderState(gfx::RS_STENCILREF, stencil->GetStencilReference());
        SetRenderState(gfx::RS_STENCILMASK, stencil->GetStencilMask());
        SetRenderState(gfx::RS_STENCILFAIL, StencilActionValue(stencil->GetStencilFailAction()));
        SetRenderState(gfx::RS_STENCILZFAIL, StencilActionValue(stencil->GetStencilPassZFailAction()));
        SetRenderState(gfx::RS_STENCILPASS, StencilActionValue(stencil->GetStencilPassAction()));
    } else {
        SetRenderState(gfx::RS_STENCILENABLE, 0);
    }
    // The draw mode is part of the stencil property, so culling is set here whether or not the
    // stencil test is on.
    std::uint32_t cull =
        ms_iCullOverrideDepth > 0 ? ms_uiCullOverrideMode : CullValue(stencil->GetDrawMode(), m_bMirror);
    SetRenderState(gfx::RS_CULLMODE, cull);
}

void NiDX7RenderState::ApplyMaterial(NiProperty* material)
{
    m_kMaterialState.SetMaterial(static_cast<NiMaterialProperty*>(material));
    m_kMaterialState.UpdateDevice(m_pkDevice);
}

// Only alpha and fog are remembered by identity. Forgetting them makes the next SetProperties read
// both in full, which picks up properties edited in place.
void NiDX7RenderState::ResetLastProperties()
{
    m_spLastAlpha = nullptr;
    m_spLastFog = nullptr;
}

void NiDX7RenderState::SetCameraNearFar(float nearPlane, float farPlane)
{
    if (nearPlane != m_fCameraNear || farPlane != m_fCameraFar)
        m_spLastFog = nullptr; // fog distances follow the camera
    m_fCameraNear = nearPlane;
    m_fCameraFar = farPlane;
    m_fCameraDepthRange = farPlane - nearPlane;
}

void NiDX7RenderState::SetFogMaximum(float maximum)
{
    // The negated test catches zero, negative values and NaN, so the division below has a positive
    // divisor.
    if (!(maximum > 0.0f))
        maximum = 0.00001f;
    m_fFogMaximum = maximum;
    // Says how far fog runs past the far plane, in units of its depth before it: 1 gives 0, 0.5
    // gives 1, 0.25 gives 3.
    m_fFogMaximumFactor = 1.0f / maximum - 1.0f;
    m_spLastFog = nullptr;
}

void NiDX7RenderState::SetUseWBuffer(bool use)
{
    // Without the W_BUFFER flag a request for w falls back to z; depth buffering itself stays on.
    SetRenderState(gfx::RS_ZENABLE, use && (m_uiFlags & W_BUFFER) ? gfx::ZB_USEW : gfx::ZB_TRUE);
}

// Only reports: one bit for each kind of feature found lacking, 0 when none is. No state is
// changed.
std::uint32_t NiDX7RenderState::GetUnsupportedFeatures(NiPropertyState* state) const
{
    std::uint32_t bits = 0;

    NiAlphaProperty* alpha = PropertyOf<NiAlphaProperty>(state, NiProperty::ALPHA);
    if (alpha->GetAlphaBlending()) {
        unsigned int src = alpha->GetSrcBlendMode();
        unsigned int dest = alpha->GetDestBlendMode();
        // The range test comes first, so a mode too large for the mask never reaches the shift.
        bool srcOk = src < BLEND_COUNT && (m_uiSrcBlendMask & (1u << src));
        bool destOk = dest < BLEND_COUNT && (m_uiDestBlendMask & (1u << dest));
        if (!srcOk || !destOk)
            bits |= UNSUPPORTED_BLEND;
    }

    NiTexturingProperty* texturing = PropertyOf<NiTexturingProperty>(state, NiProperty::TEXTURING);
    unsigned int apply = texturing->GetApplyMode();
    // Mode 2 depends on a device capability; modes 3 and 4 are reported on every device.
    if ((apply == 2 && !(m_kCaps.triCaps.textureBlendCaps & gfx::TBLENDCAPS_MODULATEALPHA)) || apply == 3 ||
        apply == 4)
        bits |= UNSUPPORTED_APPLY_MODE;

    NiStencilProperty* stencil = PropertyOf<NiStencilProperty>(state, NiProperty::STENCIL);
    if (stencil->GetStencilOn() && !(m_uiFlags & STENCIL_BUFFER))
        bits |= UNSUPPORTED_STENCIL;
    return bits;
}

// Values from files are not trusted to lie inside the tables: out-of-range
// values take the engine's default of their kind.
std::uint32_t NiDX7RenderState::BlendValue(unsigned int function)
{
    return function < BLEND_COUNT ? kBlendTable[function] : gfx::BLEND_ONE;
}

std::uint32_t NiDX7RenderState::AlphaTestValue(unsigned int test)
{
    return test < TEST_COUNT ? kTestTable[test] : gfx::CMP_ALWAYS;
}

std::uint32_t NiDX7RenderState::ZTestValue(unsigned int test)
{
    // Shares the table with the alpha test but falls back to CMP_LESSEQUAL, so an unknown value
    // still tests depth.
    return test < TEST_COUNT ? kTestTable[test] : gfx::CMP_LESSEQUAL;
}

std::uint32_t NiDX7RenderState::StencilTestValue(unsigned int test)
{
    // Needs its own table because the ends are swapped: here 0 is never and 7 is always, the
    // reverse of the alpha and depth tests.
    return test < TEST_COUNT ? kStencilTestTable[test] : gfx::CMP_ALWAYS;
}

std::uint32_t NiDX7RenderState::StencilActionValue(unsigned int action)
{
    return action < STENCIL_ACTION_COUNT ? kStencilActionTable[action] : gfx::STENCILOP_KEEP;
}

std::uint32_t NiDX7RenderState::CullValue(unsigned int drawMode, bool mirror)
{
    if (drawMode >= DRAW_MODE_COUNT)
        drawMode = 0;
    // Entries come in pairs, plain then mirrored: mode 2 mirrored is entry 5, CULL_CW, while mode
    // 3 is CULL_NONE either way.
    return kCullTable[drawMode * 2 + (mirror ? 1 : 0)];
}
