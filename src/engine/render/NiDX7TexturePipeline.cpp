// Texture-stage pipeline: creation and capability tables, the stage list of a
// draw (maps and effects grouped into passes), the per-pass stage states
// through the stage cache, and the features a state pair cannot get.
#include "engine/render/NiDX7TexturePipeline.h"

#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7TextureData.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiRenderedTexture.h"
#include "engine/texture/NiSourceTexture.h"

#include <algorithm>

using namespace NiDX7Diagnostics;

namespace {

// Bound for the filter indexes: AllocateStage and SetStageFilter turn a mode at or above it into
// FILTER_NEAREST before it picks a row of m_aauiFilterTable.
constexpr std::uint32_t FILTER_MODES = 6;

// Filter modes that differ only in how mip levels are used.
constexpr std::uint32_t FILTER_NEAREST = 0;
// These values are row numbers of m_aauiFilterTable, and a map's GetFilterMode() is used as such a
// row directly, so renumbering one would give scene data the wrong filter.
constexpr std::uint32_t FILTER_BILERP = 1;
constexpr std::uint32_t FILTER_TRILERP = 2;
constexpr std::uint32_t FILTER_NEAREST_MIPNEAREST = 3;
constexpr std::uint32_t FILTER_NEAREST_MIPLERP = 4;
constexpr std::uint32_t FILTER_BILERP_MIPNEAREST = 5;

void SetIdentity(gfx::Matrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = r == c ? 1.0f : 0.0f;
}

// For these two index values the device computes the texture coordinates itself in camera space.
// Only then does SetStageCoords load the record's transform; for a plain coordinate set it leaves
// texture transforms off.
bool IsGenerated(std::uint32_t index)
{
    return index == gfx::TCI_CAMERASPACEPOSITION || index == gfx::TCI_CAMERASPACEREFLECTIONVECTOR;
}

// Builds the frame-buffer blend that a later pass uses to combine with what earlier passes drew;
// the caller takes charge of the new object.
NiAlphaProperty* MakeBlend(bool blend, unsigned int src, unsigned int dest)
{
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(blend);
    alpha->SetSrcBlendMode(src);
    alpha->SetDestBlendMode(dest);
    return alpha;
}

} // namespace

// The defaults describe a stage without a texture: no slot, no source, and vertex colour on.
// GetUnsupportedFeatures reads a null source as "drawn untextured".
NiDX7TexturePipeline::Stage::Stage()
    : m_uiSlot(NO_SLOT), m_uiFilter(FILTER_NEAREST), m_uiAddressU(gfx::TADDRESS_WRAP),
      m_uiAddressV(gfx::TADDRESS_WRAP), m_uiTexCoordIndex(0), m_bProjected(false), m_uiOperation(OP_MODULATE),
      m_bVertexColor(true), m_pvSource(nullptr), m_bModeFlag(false)
{
    SetIdentity(m_kTransform);
}

// ---------------------------------------------------------------------------
// Creation and destruction

NiDX7TexturePipeline* NiDX7TexturePipeline::Create(gfx::Device* device, const gfx::DeviceDesc& caps,
                                                   NiDX7RenderState* renderState,
                                                   NiDX7TextureManager* textureManager,
                                                   const NiPixelFormat& fallbackFormat)
{
    Progress("(Creation): Attempting to create texture pipeline manager");
    // Without any one of the three objects no pipeline is made. The constructor calls AddRef on
    // each of them without checking again.
    if (!device || !renderState || !textureManager)
        return nullptr;
    auto* pipeline = new NiDX7TexturePipeline(device, caps, renderState, textureManager);
    pipeline->InitEffectRecords(fallbackFormat);
    pipeline->ReadCapabilities();
    if (!pipeline->ProbeMultitexture(false)) {
        // The destructor gives back the three references the constructor took, so a failed probe
        // leaves the caller's counts as they were.
        delete pipeline;
        return nullptr;
    }
    Progress("(Creation): Texture pipeline manager creation succeeded");
    return pipeline;
}

NiDX7TexturePipeline::NiDX7TexturePipeline(gfx::Device* device, const gfx::DeviceDesc& caps,
                                           NiDX7RenderState* renderState, NiDX7TextureManager* textureManager)
    : m_pkDevice(device), m_kCaps(caps), m_pkRenderState(renderState), m_pkTextureManager(textureManager)
{
    // The pipeline holds a counted reference to each of its three collaborators until its
    // destructor, so they stay alive for as long as it may call them.
    m_pkDevice->AddRef();
    m_pkRenderState->AddRef();
    m_pkTextureManager->AddRef();

    // Indexed by the operation of a pass's first stage. Adding is one/one. Modulating is
    // zero/source colour, so the frame is multiplied by the pass: frame 0.5 and texture 0.5 leave
    // 0.25. Detail has blending off and would overwrite the frame, which is why a detail map is
    // placed only together with the base.
    m_aspPassBlends[OP_ADD] = MakeBlend(true, NiAlphaProperty::ALPHA_ONE, NiAlphaProperty::ALPHA_ONE);
    m_aspPassBlends[OP_DECAL] =
        MakeBlend(true, NiAlphaProperty::ALPHA_SRCALPHA, NiAlphaProperty::ALPHA_INVSRCALPHA);
    m_aspPassBlends[OP_MODULATE] =
        MakeBlend(true, NiAlphaProperty::ALPHA_ZERO, NiAlphaProperty::ALPHA_SRCCOLOR);
    m_aspPassBlends[OP_DETAIL] = MakeBlend(false, NiAlphaProperty::ALPHA_ONE, NiAlphaProperty::ALPHA_ZERO);

    // Address pairs (U, V) by clamp mode.
    static const std::uint32_t clamp[4][2] = {{gfx::TADDRESS_CLAMP, gfx::TADDRESS_CLAMP},
                                              {gfx::TADDRESS_CLAMP, gfx::TADDRESS_WRAP},
                                              {gfx::TADDRESS_WRAP, gfx::TADDRESS_CLAMP},
                                              {gfx::TADDRESS_WRAP, gfx::TADDRESS_WRAP}};
    std::copy(&clamp[0][0], &clamp[0][0] + 8, &m_aauiClampTable[0][0]);

    // Rows are apply modes, columns are colour and alpha operation, with argument 1 the texture
    // and argument 2 the vertex colour. Row 0 shows the texture alone; row 1 blends by texture
    // alpha where the device can and otherwise falls back to the texture alone. Row 2's alpha
    // entry is not read by the stage setters, which use m_uiApplyAlphaOp for that mode.
    const bool decalAlpha = (caps.triCaps.textureBlendCaps & gfx::TBLENDCAPS_DECALALPHA) != 0;
    const std::uint32_t apply[5][2] = {
        {gfx::TOP_SELECTARG1, gfx::TOP_SELECTARG1},
        {decalAlpha ? std::uint32_t(gfx::TOP_BLENDTEXTUREALPHA) : std::uint32_t(gfx::TOP_SELECTARG1),
         gfx::TOP_SELECTARG1},
        {gfx::TOP_MODULATE, gfx::TOP_MODULATE},
        {gfx::TOP_MODULATE, gfx::TOP_SELECTARG1},
        {gfx::TOP_MODULATE, gfx::TOP_SELECTARG1}};
    std::copy(&apply[0][0], &apply[0][0] + 10, &m_aauiApplyTable[0][0]);

    m_auiSecondStageOps[OP_ADD] = gfx::TOP_ADD;
    m_auiSecondStageOps[OP_DECAL] = gfx::TOP_BLENDTEXTUREALPHA;
    m_auiSecondStageOps[OP_MODULATE] = gfx::TOP_MODULATE;
    // Doubling makes mid grey neutral: a detail value of 0.5 gives 2 x 0.5 x base, the base
    // unchanged, while lighter values brighten and darker ones darken.
    m_auiSecondStageOps[OP_DETAIL] = gfx::TOP_MODULATE2X;
    m_auiSecondStageOps[OP_ENVIRONMENT] = gfx::TOP_MODULATEALPHA_ADDCOLOR;

    // Each filter column starts at 1, and ReadCapabilities overwrites only the entries the
    // device's filter bits support, so an unsupported mode degrades instead of sending a value the
    // device lacks.
    for (auto& row : m_aauiFilterTable)
        row[0] = row[1] = row[2] = 1;
    std::fill(&m_aaaucPairing[0][0][0], &m_aaaucPairing[0][0][0] + sizeof(m_aaaucPairing), std::uint8_t(0));
    // Remembers whether stages can be switched off through the operation itself; BuildStages asks
    // for this before it combines the environment map with the base in one pass.
    m_bDisableOp = (caps.textureOpCaps & gfx::TexOpCap(gfx::TOP_DISABLE)) != 0;
}

NiDX7TexturePipeline::~NiDX7TexturePipeline()
{
    // Both stages are unbound first, while the reference to the device is still held.
    m_pkDevice->SetTexture(0, nullptr);
    m_pkDevice->SetTexture(1, nullptr);
    m_pkDevice->Release();
    m_pkTextureManager->Release();
    m_pkRenderState->Release();
}

void NiDX7TexturePipeline::ReadCapabilities()
{
    const gfx::PrimCaps& tri = m_kCaps.triCaps;
    if (tri.textureAddressCaps & gfx::TADDRESSCAPS_INDEPENDENTUV)
        m_uiFlags |= FLAG_INDEPENDENT_UV;
    if (tri.textureAddressCaps & gfx::TADDRESSCAPS_CLAMP)
        m_uiFlags |= FLAG_CLAMP;
    // With projection the device divides by the third coordinate, so three are passed on. Without
    // it two are used undivided, and GetUnsupportedFeatures reports perspective effects as
    // missing.
    if (tri.textureCaps & gfx::TEXCAPS_PROJECTED) {
        m_uiFlags |= FLAG_PROJECTED;
        m_uiProjectedFlags = gfx::TTFF_COUNT3 | gfx::TTFF_PROJECTED;
    } else {
        m_uiProjectedFlags = gfx::TTFF_COUNT2;
    }

    // Filter table columns: min, mag, mip.
    auto& f = m_aauiFilterTable;
    const std::uint32_t caps = tri.textureFilterCaps;
    // Any one of these bits means the device describes min, mag and mip filtering separately. If
    // none is set, the older combined filter bits are read in the else branch.
    const std::uint32_t modern = gfx::FILTERCAPS_MINFPOINT | gfx::FILTERCAPS_MINFLINEAR |
                                 gfx::FILTERCAPS_MIPFPOINT | gfx::FILTERCAPS_MIPFLINEAR |
                                 gfx::FILTERCAPS_MAGFPOINT | gfx::FILTERCAPS_MAGFLINEAR;
    static const char* const noFilter = "(Creation): Device does not support texture filtering";
    // The three modes that filter linearly inside a mip level; they differ only in the mip column.
    const std::uint32_t linear[3] = {FILTER_BILERP, FILTER_TRILERP, FILTER_BILERP_MIPNEAREST};
    if (caps & modern) {
        if (caps & gfx::FILTERCAPS_MAGFLINEAR) {
            for (std::uint32_t e : linear)
                f[e][1] = gfx::TFG_LINEAR;
        } else if (!(caps & gfx::FILTERCAPS_MAGFPOINT)) {
            // A missing filter is only reported. The table keeps its starting values and creation
            // goes on.
            Warning(noFilter);
        }
        if (caps & gfx::FILTERCAPS_MINFLINEAR) {
            for (std::uint32_t e : linear)
                f[e][0] = gfx::TFN_LINEAR;
        } else if (!(caps & gfx::FILTERCAPS_MINFPOINT)) {
            Warning(noFilter);
        }
        if (caps & gfx::FILTERCAPS_MIPFLINEAR) {
            f[FILTER_NEAREST_MIPNEAREST][2] = f[FILTER_BILERP_MIPNEAREST][2] = gfx::TFP_POINT;
            f[FILTER_TRILERP][2] = f[FILTER_NEAREST_MIPLERP][2] = gfx::TFP_LINEAR;
        } else if (caps & gfx::FILTERCAPS_MIPFPOINT) {
            // Without linear filtering between levels, the two modes that ask for it take the
            // nearest level instead, so they still use the mip chain.
            f[FILTER_NEAREST_MIPNEAREST][2] = f[FILTER_BILERP_MIPNEAREST][2] = gfx::TFP_POINT;
            f[FILTER_TRILERP][2] = f[FILTER_NEAREST_MIPLERP][2] = gfx::TFP_POINT;
        }
    } else {
        if (caps & gfx::FILTERCAPS_LINEAR) {
            for (std::uint32_t e : linear)
                f[e][0] = f[e][1] = 2;
        } else if (!(caps & gfx::FILTERCAPS_NEAREST)) {
            Warning(noFilter);
        }
        f[FILTER_NEAREST_MIPNEAREST][2] = (caps & gfx::FILTERCAPS_MIPNEAREST) ? 2 : 1;
        // This row has to be filled before the next two, which fall back to it when the device
        // cannot blend between levels. With only MIPNEAREST set, FILTER_NEAREST_MIPNEAREST gets 2
        // and the other three mip modes stay at 1.
        f[FILTER_BILERP_MIPNEAREST][2] = (caps & gfx::FILTERCAPS_MIPLINEAR) ? 2 : 1;
        f[FILTER_NEAREST_MIPLERP][2] =
            (caps & gfx::FILTERCAPS_LINEARMIPNEAREST) ? 3 : f[FILTER_BILERP_MIPNEAREST][2];
        f[FILTER_TRILERP][2] = (caps & gfx::FILTERCAPS_LINEARMIPLINEAR) ? 3 : f[FILTER_BILERP_MIPNEAREST][2];
    }
}

// Gives the device format slot used to look up stage pairings. A source texture without a renderer
// record gets one made here, so this call can create data; other texture kinds without a record
// yield NO_SLOT, and the stage is then left out.
std::uint32_t NiDX7TexturePipeline::GetTextureSlot(NiTexture* texture) const
{
    if (!texture)
        return NO_SLOT;
    NiRenderer* renderer = m_pkTextureManager->GetRenderer();
    NiDX7TextureData* data = NiDX7TextureData::Find(texture, renderer);
    if (!data && NiIsKindOf<NiSourceTexture>(texture)) {
        renderer->CreateSourceTextureData(static_cast<NiSourceTexture*>(texture));
        data = NiDX7TextureData::Find(texture, renderer);
    }
    if (!data)
        return NO_SLOT;
    const std::uint32_t slot = data->GetPixelFormat().m_uiSlot;
    return slot < NO_SLOT ? slot : NO_SLOT;
}

// ---------------------------------------------------------------------------
// Stage list building

NiDX7TexturePipeline::Stage* NiDX7TexturePipeline::AllocateStage(NiTexture* texture, std::uint32_t clamp,
                                                                 std::uint32_t filter,
                                                                 std::uint32_t operation,
                                                                 std::uint32_t textureSet,
                                                                 std::uint32_t setCount, const void* source)
{
    // Zero coordinate sets means there is nothing to map the texture with; the test also keeps
    // setCount - 1 below from wrapping around. Running out of records returns null too, so later
    // maps of a crowded draw are dropped.
    if (setCount == 0 || !texture || m_uiBaseRecordsUsed >= MAX_STAGES)
        return nullptr;
    const std::uint32_t slot = GetTextureSlot(texture);
    if (slot == NO_SLOT)
        return nullptr;
    // A record is used up only after the slot is known, so a texture without one costs nothing.
    // The returned pointer stays valid until the next BuildStages, which starts handing out the
    // same records again.
    Stage& record = m_akBaseRecords[m_uiBaseRecordsUsed++];
    record.m_spTexture = texture;
    record.m_uiSlot = slot;
    // Modes from scene data outside their tables fall back to the defaults.
    clamp = clamp < 4 ? clamp : NiTexturingProperty::WRAP_S_WRAP_T;
    record.m_uiAddressU = m_aauiClampTable[clamp][0];
    record.m_uiAddressV = m_aauiClampTable[clamp][1];
    record.m_uiFilter = filter < FILTER_MODES ? filter : FILTER_NEAREST;
    record.m_uiOperation = operation;
    // A set index beyond the geometry's sets uses the last one: index 3 with 2 sets becomes 1.
    record.m_uiTexCoordIndex = std::min(textureSet, setCount - 1);
    record.m_bProjected = false;
    record.m_bVertexColor = false;
    // The source is the identity GetUnsupportedFeatures later searches for in the stage list, to
    // tell whether this map found a place.
    record.m_pvSource = source;
    record.m_bModeFlag = false;
    return &record;
}

// Decides whether two records can share one pass. The test is not symmetric: the second record's
// operation is what combines the two textures inside the pass, while the first record's operation
// is left for blending with the frame.
bool NiDX7TexturePipeline::IsPairable(const Stage* first, const Stage* second) const
{
    // Where each stage has its own texture memory, a rendered texture is kept out of pairs. Alone
    // in a pass it is bound with pool -1, which ties it to neither memory.
    if ((m_uiFlags & FLAG_TWO_MEMORIES) && (NiIsExactKindOf<NiRenderedTexture>(first->m_spTexture) ||
                                            NiIsExactKindOf<NiRenderedTexture>(second->m_spTexture)))
        return false;
    // Unless the device can address its two stages independently, both textures need the same wrap
    // or clamp setting in U and in V.
    if (!(m_uiFlags & FLAG_MULTI_INDEPENDENT) &&
        (first->m_uiAddressU != second->m_uiAddressU || first->m_uiAddressV != second->m_uiAddressV))
        return false;
    return (GetPairing(second->m_uiOperation, first->m_uiSlot, second->m_uiSlot) & PAIR_SINGLE_PASS) != 0;
}

// Appends one pass and its one or two stages without checking for room; the callers compare
// m_uiStageCount with m_uiMaxStages first. The pass sizes are what lets ApplyNextPass split the
// flat stage list again.
void NiDX7TexturePipeline::AddPass(Stage* first, Stage* second)
{
    m_auiPassSizes[m_uiPassCount++] = second ? 2 : 1;
    m_apkStages[m_uiStageCount++] = first;
    if (second)
        m_apkStages[m_uiStageCount++] = second;
}

// Accepts null, so callers can hand over a map record that was not made without testing it; such a
// call changes nothing.
bool NiDX7TexturePipeline::AddSingle(Stage* record)
{
    if (!record || m_uiStageCount >= m_uiMaxStages)
        return false;
    AddPass(record, nullptr);
    return true;
}

// Places both records, in one pass if they pair and otherwise in two. The result counts records
// placed, from 0 to 2, unlike the bit result of PairOptional.
int NiDX7TexturePipeline::PairStages(Stage* first, Stage* second)
{
    const std::uint32_t room = m_uiMaxStages > m_uiStageCount ? m_uiMaxStages - m_uiStageCount : 0;
    if (room == 0)
        return 0;
    if (room == 1) {
        AddPass(first, nullptr);
        return 1;
    }
    if (IsPairable(first, second)) {
        AddPass(first, second);
    } else {
        AddPass(first, nullptr);
        AddPass(second, nullptr);
    }
    return 2;
}

// Either record may be null. The result is a set of bits: 1 for the first record placed, 2 for the
// second, 3 for both. With firstOnly the second is placed only in the same pass as the first,
// which suits masks, gloss and detail maps that make no sense blended on their own.
int NiDX7TexturePipeline::PairOptional(Stage* first, Stage* second, bool firstOnly)
{
    const std::uint32_t room = m_uiMaxStages > m_uiStageCount ? m_uiMaxStages - m_uiStageCount : 0;
    if (room == 0)
        return 0;
    if (!second) {
        if (!first)
            return 0;
        AddPass(first, nullptr);
        return 1;
    }
    if (!first) {
        if (firstOnly)
            return 0;
        AddPass(second, nullptr);
        return 2;
    }
    // With one place left the first record wins, whatever firstOnly says.
    if (room == 1) {
        AddPass(first, nullptr);
        return 1;
    }
    if (IsPairable(first, second)) {
        AddPass(first, second);
        return 3;
    }
    AddPass(first, nullptr);
    if (firstOnly)
        return 1;
    AddPass(second, nullptr);
    return 3;
}

// Pairs neighbours in order and puts an odd last record in a pass of its own: five records become
// 0+1, 2+3 and 4. Once the list is full, the remaining records are dropped.
void NiDX7TexturePipeline::PairRun(Stage* records, std::uint32_t count)
{
    std::uint32_t i = 0;
    for (; i + 1 < count; i += 2)
        PairStages(&records[i], &records[i + 1]);
    if (i < count)
        AddSingle(&records[i]);
}

// Places the base, if possible with its partner, and falls back to the untextured record so the
// object's own colour is still drawn. With firstOnly and no base, the partner is dropped and the
// fallback is used.
void NiDX7TexturePipeline::PlaceBaseWith(Stage* base, Stage* partner, bool firstOnly, bool vertexColor)
{
    if (PairOptional(base, partner, firstOnly) == 0)
        AddSingle(&m_kNoTexture);
    else if (base)
        base->m_bVertexColor = vertexColor;
}

void NiDX7TexturePipeline::BuildStages(NiPropertyState* properties, NiDynamicEffectState* effects,
                                       bool normals, std::uint32_t textureSets, std::uint32_t)
{
    // Has to come before the effect counts and effect records are read further down.
    SetEffectState(effects);
    m_uiBaseRecordsUsed = 0;
    m_uiStageCount = 0;
    m_uiCurrentStage = 0;
    m_uiPassIndex = 0;
    m_uiPassCount = 0;
    m_uiMaxStages = MAX_STAGES;

    NiTexturingProperty* texturing =
        properties ? static_cast<NiTexturingProperty*>(properties->GetProperty(NiProperty::TEXTURING))
                   : nullptr;
    const std::uint32_t applyMode =
        texturing ? texturing->GetApplyMode() : NiTexturingProperty::APPLY_DEFAULT;
    // Mode 0 shows the texture alone, so its base and decals are drawn without vertex colour.
    const bool vertexColor = applyMode != 0;
    // Turns a map of the texturing property into a stage record. It returns null for a missing
    // property, map or texture, and the placing helpers treat that as nothing to place.
    auto mapRecord = [&](unsigned int index, std::uint32_t operation) -> Stage* {
        NiTexturingProperty::Map* map = texturing ? texturing->GetMap(index) : nullptr;
        if (!map)
            return nullptr;
        return AllocateStage(map->GetTexture(), map->GetClampMode(), map->GetFilterMode(), operation,
                             map->GetTextureIndex(), textureSets, map);
    };

    Stage* base = mapRecord(NiTexturingProperty::BASE_INDEX, OP_MODULATE);
    m_uiApplyMode = applyMode < 5 ? applyMode : NiTexturingProperty::APPLY_DEFAULT;
    // Alpha operation for apply mode 2: texture alpha times vertex alpha if the device can
    // multiply them, otherwise texture alpha alone.
    m_uiApplyAlphaOp = (m_kCaps.triCaps.textureBlendCaps & gfx::TBLENDCAPS_MODULATEALPHA)
                           ? std::uint32_t(gfx::TOP_MODULATE)
                           : std::uint32_t(gfx::TOP_SELECTARG1);
    if (m_uiApplyMode == 2 && properties) {
        // A fading object takes its opacity from the vertex colour alone.
        const NiProperty* fade = properties->GetProperty(NiProperty::FADE);
        if (!fade)
            fade = NiFadeProperty::GetDefault();
        if (fade) {
            const unsigned int flags = fade->GetFlags();
            const unsigned int level = (flags & NiFadeProperty::LEVEL_MASK) >> NiFadeProperty::LEVEL_POS;
            // Applies while fading is on, the alpha-state bits are clear and the level is strictly
            // between the ends: 128 qualifies, 0 and 255 do not. Argument 2 is the vertex colour
            // in both the first and the third stage setup.
            if ((flags & NiFadeProperty::FADE_MASK) && !(flags & NiFadeProperty::ALPHA_STATE_MASK) &&
                level >= 1 && level <= 254)
                m_uiApplyAlphaOp = gfx::TOP_SELECTARG2;
        }
    }

    // With no effects and no multitexturing there is one pass at most, and the other maps are not
    // looked at.
    if (m_uiEffectCount == 0 && !(texturing && texturing->IsMultiTexture())) {
        if (base) {
            base->m_bVertexColor = vertexColor;
            AddSingle(base);
        } else {
            AddSingle(&m_kNoTexture);
        }
    } else {
        Stage* detail = mapRecord(NiTexturingProperty::DETAIL_INDEX, OP_DETAIL);
        Stage* glow = mapRecord(NiTexturingProperty::GLOW_INDEX, OP_ADD);
        Stage* dark = mapRecord(NiTexturingProperty::DARK_INDEX, OP_MODULATE);
        const std::uint32_t mapCount = texturing ? texturing->GetMaps().GetSize() : 0;
        // Maps from DECAL_BASE upwards are decals, so their number is whatever the map array holds
        // beyond that index.
        const std::uint32_t decals =
            mapCount > NiTexturingProperty::DECAL_BASE ? mapCount - NiTexturingProperty::DECAL_BASE : 0;
        const bool plainLights = m_uiProjLightCount > 0;
        const bool planeLights = m_uiPlaneLightCount > 0;
        Stage* environment = m_bEnvironmentPresent ? &m_kEnvironment : nullptr;
        bool environmentDone = false;

        if (plainLights || planeLights) {
            // Lights first (one stage kept for the base), then the base modulates them.
            m_uiMaxStages = MAX_STAGES - 1;
            if (plainLights) {
                std::uint32_t first = 0;
                if (dark) {
                    // The dark map counts as one more light here: it is added to the projected
                    // lights, and the base pass then multiplies the sum. It shares a pass with the
                    // first light if the two can pair, so the run below starts at the second.
                    dark->m_uiOperation = OP_ADD;
                    PairOptional(dark, &m_akProjLights[0], false);
                    first = 1;
                }
                PairRun(m_akProjLights + first, m_uiProjLightCount - first);
            } else if (dark) {
                dark->m_uiOperation = OP_ADD;
                AddSingle(dark);
            }
            // A mask only limits its own light, so it is used in the same pass or left out.
            for (std::uint32_t i = 0; i < m_uiPlaneLightCount; ++i)
                PairOptional(&m_akPlaneLights[i], &m_akLightMasks[i], true);
            // Gives back the reserved place. If lights filled the others, the base still fits and
            // the detail map is dropped.
            m_uiMaxStages = MAX_STAGES;
            PlaceBaseWith(base, detail, true, vertexColor);
        } else if (!detail) {
            if (environment && m_bDisableOp && environment->m_bModeFlag) {
                // The environment added over the base in its own pass.
                environment->m_uiOperation = OP_ENVIRONMENT;
                // The second stage computes base + base alpha x environment: base 0.3, alpha 0.5
                // and environment 0.4 give 0.5. No frame blend exists for this operation, so the
                // environment is never started as a separate pass here.
                PlaceBaseWith(base, environment, true, vertexColor);
                // Keeps the environment from being added again after the shadows.
                environmentDone = true;
            } else {
                // Base and dark map multiply, so either can go first, in one pass or two.
                // Whichever leads carries the vertex colour; giving it to both would apply it
                // twice.
                const int placed = PairOptional(base, dark, false);
                if (placed & 1)
                    base->m_bVertexColor = vertexColor;
                else if (placed & 2)
                    dark->m_bVertexColor = vertexColor;
                else
                    AddSingle(&m_kNoTexture);
            }
        } else {
            // The dark map gets its own pass first because the base's pass partner is the detail
            // map. The base then multiplies the dark result through its modulate blend.
            AddSingle(dark);
            PlaceBaseWith(base, detail, true, vertexColor);
        }

        for (std::uint32_t i = 0; i < decals; ++i) {
            Stage* decal = mapRecord(NiTexturingProperty::DECAL_BASE + i, OP_DECAL);
            if (decal) {
                decal->m_bVertexColor = vertexColor;
                AddSingle(decal);
            }
        }
        // Shadows follow the base and decals, so they act on the finished surface but not on the
        // glow, environment and fog maps added after them.
        PairRun(m_akProjShadows, m_uiProjShadowCount);
        for (std::uint32_t i = 0; i < m_uiPlaneShadowCount; ++i)
            PairOptional(&m_akPlaneShadows[i], &m_akShadowMasks[i], true);

        if (environment && normals && !environmentDone) {
            // The environment record outlives a build, and the branch above may have left
            // OP_ENVIRONMENT in it, so the operation is set again.
            environment->m_uiOperation = OP_ADD;
            NiTexturingProperty::Map* glossMap =
                texturing ? texturing->GetMap(NiTexturingProperty::GLOSS_INDEX) : nullptr;
            if (glossMap) {
                // The gloss map scales the environment inside the pass. On its own it would
                // multiply the whole frame, so it is dropped if the two cannot pair.
                PairOptional(environment, mapRecord(NiTexturingProperty::GLOSS_INDEX, OP_MODULATE), true);
                AddSingle(glow);
            } else if (glow) {
                // Both are added to the frame, so they may also go in separate passes if they
                // cannot pair.
                PairOptional(glow, environment, false);
            } else {
                AddSingle(environment);
            }
        } else {
            AddSingle(glow);
        }
        if (m_bFogMapPresent)
            AddSingle(&m_kFogMap);
    }

    // At least one stage is guaranteed, so ApplyNextPass always has a pass to set up after a
    // build.
    if (m_uiStageCount == 0)
        AddSingle(&m_kNoTexture);
    // The null end mark is written only if the list has room for it; a full list is bounded by
    // m_uiStageCount alone.
    if (m_uiStageCount < MAX_STAGES)
        m_apkStages[m_uiStageCount] = nullptr;
    m_uiCurrentStage = 0;
    m_uiPassIndex = 0;
}

// ---------------------------------------------------------------------------
// Stage states

void NiDX7TexturePipeline::SetStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value)
{
    m_pkDevice->SetTextureStageState(stage, type, value);
}

// Sends only the values that differ from the cache. This holds only while changes to these states
// also update m_akCache; a write past the cache would make a later, needed change look redundant.
void NiDX7TexturePipeline::SetColorOp(std::uint32_t stage, std::uint32_t op, std::uint32_t arg1,
                                      std::uint32_t arg2)
{
    StageCache& c = m_akCache[stage];
    if (c.m_uiColorArg1 != arg1) {
        SetStageState(stage, gfx::TSS_COLORARG1, arg1);
        c.m_uiColorArg1 = arg1;
    }
    if (c.m_uiColorArg2 != arg2) {
        SetStageState(stage, gfx::TSS_COLORARG2, arg2);
        c.m_uiColorArg2 = arg2;
    }
    if (c.m_uiColorOp != op) {
        SetStageState(stage, gfx::TSS_COLOROP, op);
        c.m_uiColorOp = op;
    }
}

void NiDX7TexturePipeline::SetAlphaOp(std::uint32_t stage, std::uint32_t op, std::uint32_t arg1,
                                      std::uint32_t arg2)
{
    StageCache& c = m_akCache[stage];
    if (c.m_uiAlphaArg1 != arg1) {
        SetStageState(stage, gfx::TSS_ALPHAARG1, arg1);
        c.m_uiAlphaArg1 = arg1;
    }
    if (c.m_uiAlphaArg2 != arg2) {
        SetStageState(stage, gfx::TSS_ALPHAARG2, arg2);
        c.m_uiAlphaArg2 = arg2;
    }
    if (c.m_uiAlphaOp != op) {
        SetStageState(stage, gfx::TSS_ALPHAOP, op);
        c.m_uiAlphaOp = op;
    }
}

// Ends the texture cascade after stage 0 for single-texture passes. The early return is enough
// because ApplyNextPass turns stage 2 on only in a pass that also turns stage 1 on, so a disabled
// stage 1 means stage 2 is off as well.
void NiDX7TexturePipeline::DisableStage1()
{
    StageCache& one = m_akCache[1];
    if (one.m_uiColorOp == gfx::TOP_DISABLE)
        return;
    SetStageState(1, gfx::TSS_COLOROP, gfx::TOP_DISABLE);
    SetStageState(1, gfx::TSS_ALPHAOP, gfx::TOP_DISABLE);
    one.m_uiColorOp = one.m_uiAlphaOp = gfx::TOP_DISABLE;
    StageCache& two = m_akCache[2];
    if (two.m_uiColorOp != gfx::TOP_DISABLE) {
        SetStageState(2, gfx::TSS_COLOROP, gfx::TOP_DISABLE);
        two.m_uiColorOp = gfx::TOP_DISABLE;
    }
    if (two.m_uiAlphaOp != gfx::TOP_DISABLE) {
        SetStageState(2, gfx::TSS_ALPHAOP, gfx::TOP_DISABLE);
        two.m_uiAlphaOp = gfx::TOP_DISABLE;
    }
    m_pkDevice->SetTexture(1, nullptr);
    // The cached texture is cleared along with the device's, so the next pair sees a different
    // texture and binds again.
    one.m_spTexture = nullptr;
}

// Chooses how the first texture and the vertex colour combine. With no surface bound the vertex
// colour is used alone, even for a record that did not ask for it, because there is no texture to
// select.
void NiDX7TexturePipeline::SetFirstStageOps(std::uint32_t applyMode, bool texture, bool vertexColor)
{
    std::uint32_t colorOp, alphaOp;
    if (!texture) {
        colorOp = alphaOp = gfx::TOP_SELECTARG2;
    } else if (!vertexColor) {
        colorOp = alphaOp = gfx::TOP_SELECTARG1;
    } else {
        applyMode = applyMode < 5 ? applyMode : NiTexturingProperty::APPLY_DEFAULT;
        colorOp = m_aauiApplyTable[applyMode][0];
        alphaOp = applyMode == 2 ? m_uiApplyAlphaOp : m_aauiApplyTable[applyMode][1];
    }
    SetColorOp(0, colorOp, gfx::TA_TEXTURE, gfx::TA_DIFFUSE);
    SetAlphaOp(0, alphaOp, gfx::TA_TEXTURE, gfx::TA_DIFFUSE);
}

void NiDX7TexturePipeline::SetSecondStageOp(std::uint32_t operation)
{
    operation = operation < OP_COUNT ? operation : OP_MODULATE;
    StageCache& c = m_akCache[1];
    // DisableStage1 switched the alpha operation off too, so it is switched on again here.
    // Argument 2 is the current value, which passes the first stage's alpha through unchanged.
    if (c.m_uiColorOp == gfx::TOP_DISABLE)
        SetAlphaOp(1, gfx::TOP_SELECTARG2, c.m_uiAlphaArg1, c.m_uiAlphaArg2);
    // This operation adds argument 1 to argument 1's alpha times argument 2. The current value
    // must therefore come first, so that the base's alpha, not the environment texture's, sets the
    // strength.
    if (operation == OP_ENVIRONMENT)
        SetColorOp(1, m_auiSecondStageOps[operation], gfx::TA_CURRENT, gfx::TA_TEXTURE);
    else
        SetColorOp(1, m_auiSecondStageOps[operation], gfx::TA_TEXTURE, gfx::TA_CURRENT);
}

// Uses the same table as the first stage, but argument 1 is the combined result of both textures,
// so vertex colour is applied after they are joined.
void NiDX7TexturePipeline::SetThirdStageOps(std::uint32_t applyMode, bool vertexColor)
{
    std::uint32_t colorOp, alphaOp;
    if (!vertexColor) {
        colorOp = alphaOp = gfx::TOP_SELECTARG1;
    } else {
        applyMode = applyMode < 5 ? applyMode : NiTexturingProperty::APPLY_DEFAULT;
        colorOp = m_aauiApplyTable[applyMode][0];
        alphaOp = applyMode == 2 ? m_uiApplyAlphaOp : m_aauiApplyTable[applyMode][1];
    }
    SetColorOp(2, colorOp, gfx::TA_CURRENT, gfx::TA_DIFFUSE);
    SetAlphaOp(2, alphaOp, gfx::TA_CURRENT, gfx::TA_DIFFUSE);
}

void NiDX7TexturePipeline::SetStageCoords(std::uint32_t stage, const Stage& record)
{
    StageCache& c = m_akCache[stage];
    std::uint32_t kind = 0;
    std::uint32_t flags = gfx::TTFF_DISABLE;
    // The transform is sent each time because the cache holds only its kind (0 off, 1 two
    // coordinates, 2 projected), not the matrix. Two effects of the same kind can have different
    // matrices.
    if (IsGenerated(record.m_uiTexCoordIndex)) {
        m_pkDevice->SetTransform(gfx::TS_TEXTURE0 + stage, record.m_kTransform);
        kind = record.m_bProjected ? 2 : 1;
        flags = record.m_bProjected ? m_uiProjectedFlags : std::uint32_t(gfx::TTFF_COUNT2);
    }
    if (c.m_uiTransformKind != kind) {
        SetStageState(stage, gfx::TSS_TEXTURETRANSFORMFLAGS, flags);
        c.m_uiTransformKind = kind;
    }
    if (c.m_uiTexCoordIndex != record.m_uiTexCoordIndex) {
        SetStageState(stage, gfx::TSS_TEXCOORDINDEX, record.m_uiTexCoordIndex);
        c.m_uiTexCoordIndex = record.m_uiTexCoordIndex;
    }
}

// Reduces the wanted mode to what the surface and the pass allow, then sends the table columns
// that change. Without mip levels the mip part is dropped; without trilinear support in this pass,
// blending between levels becomes picking the nearest, so FILTER_TRILERP ends as
// FILTER_BILERP_MIPNEAREST.
void NiDX7TexturePipeline::SetStageFilter(bool mipmapped, bool trilinear, std::uint32_t stage,
                                          std::uint32_t mode)
{
    mode = mode < FILTER_MODES ? mode : FILTER_NEAREST;
    if (!mipmapped) {
        if (mode == FILTER_NEAREST_MIPNEAREST || mode == FILTER_NEAREST_MIPLERP)
            mode = FILTER_NEAREST;
        else if (mode == FILTER_TRILERP || mode == FILTER_BILERP_MIPNEAREST)
            mode = FILTER_BILERP;
    } else if (!trilinear) {
        if (mode == FILTER_TRILERP)
            mode = FILTER_BILERP_MIPNEAREST;
        else if (mode == FILTER_NEAREST_MIPLERP)
            mode = FILTER_NEAREST_MIPNEAREST;
    }
    StageCache& c = m_akCache[stage];
    if (c.m_uiFilter == mode)
        return;
    const std::uint32_t* now = m_aauiFilterTable[mode];
    // Table values are compared, not modes: two modes the device cannot tell apart have equal
    // rows, and switching between them sends nothing.
    const std::uint32_t* was = m_aauiFilterTable[c.m_uiFilter % FILTER_MODES];
    if (now[1] != was[1])
        SetStageState(stage, gfx::TSS_MAGFILTER, now[1]);
    if (now[0] != was[0])
        SetStageState(stage, gfx::TSS_MINFILTER, now[0]);
    if (now[2] != was[2])
        SetStageState(stage, gfx::TSS_MIPFILTER, now[2]);
    c.m_uiFilter = mode;
}

void NiDX7TexturePipeline::SetStageAddress(std::uint32_t stage, const Stage& record)
{
    StageCache& c = m_akCache[stage];
    // One state serves both directions on such a device, so U decides and V is ignored. Both cache
    // fields take U's value, because that is what the device now uses.
    if (!(m_uiFlags & FLAG_INDEPENDENT_UV)) {
        if (c.m_uiAddressU != record.m_uiAddressU || c.m_uiAddressV != record.m_uiAddressU) {
            SetStageState(stage, gfx::TSS_ADDRESS, record.m_uiAddressU);
            c.m_uiAddressU = c.m_uiAddressV = record.m_uiAddressU;
        }
        return;
    }
    if (c.m_uiAddressU != record.m_uiAddressU) {
        SetStageState(stage, gfx::TSS_ADDRESSU, record.m_uiAddressU);
        c.m_uiAddressU = record.m_uiAddressU;
    }
    if (c.m_uiAddressV != record.m_uiAddressV) {
        SetStageState(stage, gfx::TSS_ADDRESSV, record.m_uiAddressV);
        c.m_uiAddressV = record.m_uiAddressV;
    }
}

// Makes the texture resident through the manager and sets its coordinates, filter and addressing.
// The cached texture goes to GetSurface as the stage's last one, and SetTexture is skipped when
// nothing changed.
void NiDX7TexturePipeline::BindStage(std::uint32_t stage, int pool, const Stage& record, bool trilinear,
                                     std::uint32_t filter, bool& bound)
{
    StageCache& c = m_akCache[stage];
    bool changed = false, mipmapped = false;
    gfx::Surface* surface =
        m_pkTextureManager->GetSurface(pool, record.m_spTexture, c.m_spTexture, changed, mipmapped);
    if (changed) {
        m_pkDevice->SetTexture(stage, surface);
    } else if (!surface && record.m_spTexture) {
        // The texture could not be placed this time: nothing of it stays bound.
        m_pkDevice->SetTexture(stage, nullptr);
        // Forgetting the texture makes the next attempt count as a change, so it is bound again
        // once it can be placed.
        c.m_spTexture = nullptr;
    }
    // The caller picks the stage operations from this: false leads SetFirstStageOps to draw with
    // vertex colour. The remaining stage states are left alone, since nothing is sampled.
    bound = surface != nullptr;
    if (!surface)
        return;
    SetStageCoords(stage, record);
    SetStageFilter(mipmapped, trilinear, stage, filter);
    SetStageAddress(stage, record);
}

// Sets up the next pass and returns whether another follows. The last pass therefore returns false
// although its states were set, and so does a call with no pass left; callers should draw after
// the call and use the result only to decide whether to go on.
bool NiDX7TexturePipeline::ApplyNextPass()
{
    if (m_uiPassIndex >= m_uiPassCount || m_uiCurrentStage >= m_uiStageCount)
        return false;
    const std::uint32_t size = m_auiPassSizes[m_uiPassIndex];
    Stage& first = *m_apkStages[m_uiCurrentStage];
    if (size == 1) {
        DisableStage1();
        // The first pass keeps the object's own blending, and later ones combine with the frame.
        // The bound matches the four blends made in the constructor; OP_ENVIRONMENT has none.
        if (m_uiPassIndex > 0 && first.m_uiOperation < OP_ENVIRONMENT)
            m_pkRenderState->ApplyAlphaProperty(m_aspPassBlends[first.m_uiOperation]);
        bool bound = false;
        // A lone texture may come from either pool and may use trilinear filtering; the limits on
        // pairs do not apply.
        BindStage(0, -1, first, true, first.m_uiFilter, bound);
        SetFirstStageOps(m_uiApplyMode, bound, first.m_bVertexColor);
        m_uiCurrentStage += 1;
    } else {
        Stage& second = *m_apkStages[m_uiCurrentStage + 1];
        if (m_uiPassIndex > 0 && first.m_uiOperation < OP_ENVIRONMENT)
            m_pkRenderState->ApplyAlphaProperty(m_aspPassBlends[first.m_uiOperation]);
        // The pair is treated as one surface, so vertex colour applies if either record asks for
        // it.
        const bool vertexColor = first.m_bVertexColor || second.m_bVertexColor;
        SetSecondStageOp(second.m_uiOperation);
        const bool trilinear = (m_uiFlags & FLAG_MULTI_TRILINEAR) != 0;
        bool bound0 = false, bound1 = false;
        // Each stage takes its texture from its own pool number, as devices with separate texture
        // memories need.
        BindStage(0, 0, first, trilinear, first.m_uiFilter, bound0);
        BindStage(1, 1, second, trilinear,
                  (m_uiFlags & FLAG_SECOND_FILTER) ? second.m_uiFilter : first.m_uiFilter, bound1);
        // Here vertex colour goes in at the first stage, before the second texture. With additive
        // textures 0.4 and 0.2 and vertex colour 0.5 this gives 0.5 x 0.4 + 0.2 = 0.4, while the
        // third-stage route below gives 0.5 x 0.6 = 0.3.
        if (!(m_uiFlags & FLAG_VERTEX_LAST)) {
            SetFirstStageOps(m_uiApplyMode, bound0, vertexColor);
            StageCache& two = m_akCache[2];
            if (two.m_uiColorOp != gfx::TOP_DISABLE) {
                SetStageState(2, gfx::TSS_COLOROP, gfx::TOP_DISABLE);
                SetStageState(2, gfx::TSS_ALPHAOP, gfx::TOP_DISABLE);
                two.m_uiColorOp = two.m_uiAlphaOp = gfx::TOP_DISABLE;
            }
        } else {
            // Mode 0 passes the first texture through untouched, leaving the vertex colour to
            // stage 2.
            SetFirstStageOps(0, bound0, vertexColor);
            SetThirdStageOps(m_uiApplyMode, vertexColor);
        }
        m_uiCurrentStage += 2;
    }
    ++m_uiPassIndex;
    return m_uiCurrentStage < m_uiStageCount;
}

// Writes the states without comparing, then records the same values in the cache. This is what
// makes the cached comparisons valid, so it is needed whenever the device's states may differ from
// the cache.
void NiDX7TexturePipeline::ResetStageStates()
{
    const std::uint32_t* f0 = m_aauiFilterTable[0];
    for (std::uint32_t s = 0; s < 4; ++s) {
        StageCache& c = m_akCache[s];
        std::uint32_t op = s == 0 ? gfx::TOP_SELECTARG1 : gfx::TOP_DISABLE;
        // Stage 2 has no texture of its own; it only combines the result so far with the vertex
        // colour.
        std::uint32_t arg1 = s == 2 ? gfx::TA_CURRENT : gfx::TA_TEXTURE;
        std::uint32_t arg2 = s == 0 ? gfx::TA_DIFFUSE : s == 1 ? gfx::TA_CURRENT : gfx::TA_DIFFUSE;
        SetStageState(s, gfx::TSS_COLOROP, op);
        SetStageState(s, gfx::TSS_ALPHAOP, op);
        c.m_uiColorOp = c.m_uiAlphaOp = op;
        // Stage 3 is never used for drawing here, so having its operations off is enough.
        if (s == 3)
            continue;
        SetStageState(s, gfx::TSS_COLORARG1, arg1);
        SetStageState(s, gfx::TSS_COLORARG2, arg2);
        SetStageState(s, gfx::TSS_ALPHAARG1, arg1);
        SetStageState(s, gfx::TSS_ALPHAARG2, arg2);
        c.m_uiColorArg1 = c.m_uiAlphaArg1 = arg1;
        c.m_uiColorArg2 = c.m_uiAlphaArg2 = arg2;
        if (s < 2)
            m_pkDevice->SetTexture(s, nullptr);
        c.m_spTexture = nullptr;
        c.m_uiTexCoordIndex = s == 1 ? 1 : 0;
        SetStageState(s, gfx::TSS_TEXCOORDINDEX, c.m_uiTexCoordIndex);
        SetStageState(s, gfx::TSS_ADDRESS, gfx::TADDRESS_WRAP);
        c.m_uiAddressU = c.m_uiAddressV = gfx::TADDRESS_WRAP;
        SetStageState(s, gfx::TSS_TEXTURETRANSFORMFLAGS, gfx::TTFF_DISABLE);
        c.m_uiTransformKind = 0;
        c.m_uiFilter = 0;
        if (s < 2) {
            SetStageState(s, gfx::TSS_MAGFILTER, f0[1]);
            SetStageState(s, gfx::TSS_MINFILTER, f0[0]);
            SetStageState(s, gfx::TSS_MIPFILTER, f0[2]);
        }
    }
    m_pkRenderState->SetRenderState(gfx::RS_WRAP0, 0);
    m_pkRenderState->SetRenderState(gfx::RS_WRAP1, 0);
}

// ---------------------------------------------------------------------------
// Unsupported features

std::uint32_t NiDX7TexturePipeline::GetUnsupportedFeatures(NiPropertyState* properties,
                                                           NiDynamicEffectState* effects)
{
    ForgetEffectState();
    // Runs a trial build and checks what it left out. Normals are assumed and 16 coordinate sets
    // allowed, so the geometry does not limit the result. It replaces the current stage list, so a
    // draw must call BuildStages again before ApplyNextPass.
    BuildStages(properties, effects, true, 16, 0);

    // A stage is recognised by the map or effect its record was made from, so two maps sharing one
    // texture are still told apart.
    auto placed = [&](const void* source) {
        for (std::uint32_t i = 0; i < m_uiStageCount; ++i)
            if (m_apkStages[i]->m_pvSource == source)
                return true;
        return false;
    };
    NiTexturingProperty* texturing =
        properties ? static_cast<NiTexturingProperty*>(properties->GetProperty(NiProperty::TEXTURING))
                   : nullptr;
    auto mapMissing = [&](unsigned int index) {
        NiTexturingProperty::Map* map = texturing ? texturing->GetMap(index) : nullptr;
        // A map without a texture asks for nothing and is not reported.
        return map && map->GetTexture() && !placed(map);
    };

    std::uint32_t bits = 0;
    if (mapMissing(NiTexturingProperty::DARK_INDEX))
        bits |= MISSING_DARK;
    if (mapMissing(NiTexturingProperty::DETAIL_INDEX))
        bits |= MISSING_DETAIL;
    if (mapMissing(NiTexturingProperty::GLOSS_INDEX))
        bits |= MISSING_GLOSS;
    if (mapMissing(NiTexturingProperty::GLOW_INDEX))
        bits |= MISSING_GLOW_OR_DECAL;
    const std::uint32_t mapCount = texturing ? texturing->GetMaps().GetSize() : 0;
    for (std::uint32_t i = NiTexturingProperty::DECAL_BASE; i < mapCount; ++i)
        if (mapMissing(i))
            bits |= MISSING_GLOW_OR_DECAL;

    // Passed by reference to each effect check below and read only after all effects have been
    // visited.
    bool planeMissing = false, perspective = false;
    if (effects) {
        auto effectMissing = [&](NiDynamicEffect* effect) {
            return IsEffectMissing(static_cast<NiTextureEffect*>(effect), planeMissing, perspective);
        };
        if (effectMissing(effects->GetEnvironmentMap()))
            bits |= MISSING_ENVIRONMENT;
        if (effectMissing(effects->GetFogMap()))
            bits |= MISSING_FOG_MAP;
        for (const NiDynamicEffectState::ListNode* n = effects->GetProjectedLightList(); n; n = n->m_pkNext)
            if (effectMissing(n->m_pkEffect))
                bits |= MISSING_PROJECTED_LIGHT;
        for (const NiDynamicEffectState::ListNode* n = effects->GetProjectedShadowList(); n; n = n->m_pkNext)
            if (effectMissing(n->m_pkEffect))
                bits |= MISSING_PROJECTED_SHADOW;
    }
    if (perspective && !(m_uiFlags & FLAG_PROJECTED))
        bits |= MISSING_PERSPECTIVE;
    if (planeMissing)
        bits |= MISSING_PLANE_MASK;

    for (std::uint32_t i = 0; i < m_uiStageCount; ++i) {
        const Stage& r = *m_apkStages[i];
        if (!(m_uiFlags & FLAG_INDEPENDENT_UV) && r.m_uiAddressU != r.m_uiAddressV)
            bits |= MISSING_INDEPENDENT_UV;
        if (!(m_uiFlags & FLAG_CLAMP) &&
            (r.m_uiAddressU == gfx::TADDRESS_CLAMP || r.m_uiAddressV == gfx::TADDRESS_CLAMP))
            bits |= MISSING_CLAMP;
        // The fallback record has no source, so a null source means the object was drawn without a
        // texture.
        if (!r.m_pvSource)
            bits |= MISSING_NO_TEXTURE;
    }
    if (m_uiPassCount > 1) {
        // More than one pass is reported on its own, and again if the object is alpha blended or
        // fogged, since the passes after the first use blends of their own.
        bits |= MISSING_MULTIPASS;
        auto* alpha =
            properties ? static_cast<NiAlphaProperty*>(properties->GetProperty(NiProperty::ALPHA)) : nullptr;
        if (alpha && alpha->GetAlphaBlending())
            bits |= MISSING_MULTIPASS_BLEND;
        auto* fog =
            properties ? static_cast<NiFogProperty*>(properties->GetProperty(NiProperty::FOG)) : nullptr;
        if (fog && fog->GetFog())
            bits |= MISSING_MULTIPASS_FOG;
    }
    const std::uint32_t dropped = MISSING_PROJECTED_LIGHT | MISSING_PROJECTED_SHADOW | MISSING_FOG_MAP |
                                  MISSING_DARK | MISSING_DETAIL | MISSING_GLOW_OR_DECAL;
    // A full list alone is not reported; it counts only if something that competes for a place is
    // missing as well.
    if ((bits & dropped) && m_uiStageCount == MAX_STAGES)
        bits |= MISSING_STAGES_FULL;

    // Clears the effect state again, as before the trial build, so the next draw does not start
    // from the one used here.
    ForgetEffectState();
    return bits;
}
