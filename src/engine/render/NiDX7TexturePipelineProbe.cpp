// Multitexture probe of the texture pipeline: test draws with small surfaces
// of every pair of device texture formats and every second-stage operation,
// validated by the device, fill the pairing table and settle whether vertex
// colour goes into the first or the third stage. The full probe's outcome is
// kept per driver in the probe cache, so that only a first start draws.
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/render/device/NiDX7TextureFormats.h"
#include "engine/scene/NiAlphaProperty.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace NiDX7Diagnostics;

namespace {

// One probe vertex: position with rhw, diffuse, specular, one coordinate set.
struct ProbeVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(ProbeVertex) == 32);

// The order follows the members of ProbeVertex, since the device reads the vertices by this format
// alone: 16 bytes of position, 8 of the two colours and 8 of coordinates make the 32 asserted
// above.
constexpr std::uint32_t PROBE_FVF = gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE | gfx::FVF_SPECULAR | gfx::FVF_TEX1;

// The format must hold exactly one conversion for an unsigned value. A text of 160 characters or
// more is cut off, not overrun.
void ProgressCount(const char* format, std::uint32_t count)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, count);
    Progress(text);
}

} // namespace

// Tells from the blend masks alone whether an operation can be done by blending a second pass over
// the first. Surface formats play no part, so one answer serves all pairs of an operation.
std::uint8_t NiDX7TexturePipeline::GetOpSupport(std::uint32_t operation) const
{
    const std::uint32_t src = m_pkRenderState->GetSrcBlendMask();
    const std::uint32_t dest = m_pkRenderState->GetDestBlendMask();
    // The masks hold one bit per entry of the engine's blend table (the alpha
    // property's blend functions), not the device's capability bits.
    auto has = [](std::uint32_t mask, unsigned int blend) { return (mask & (1u << blend)) != 0; };
    bool ok = false;
    switch (operation) {
    case OP_ADD:
        // Each case names the factors that repeat the stage operation in the frame buffer; here
        // source * 1 + destination * 1.
        ok = has(src, NiAlphaProperty::ALPHA_ONE) && has(dest, NiAlphaProperty::ALPHA_ONE);
        break;
    case OP_DECAL:
        ok = has(src, NiAlphaProperty::ALPHA_SRCALPHA) && has(dest, NiAlphaProperty::ALPHA_INVSRCALPHA);
        break;
    case OP_MODULATE:
        // The source itself drops out and the destination is scaled by it: a source of 0.5 over a
        // destination of 0.4 leaves 0.2.
        ok = has(src, NiAlphaProperty::ALPHA_ZERO) && has(dest, NiAlphaProperty::ALPHA_SRCCOLOR);
        break;
    case OP_ENVIRONMENT:
        ok = m_bDisableOp;
        break;
    default:
        break;
    }
    // The value goes into the pairing table as it is, where PAIR_SINGLE_PASS may be added to it.
    return ok ? 2 : 0;
}

// Validates whatever textures and stage states are set at the moment, so callers must set up the
// whole combination first. Only the result of ValidateDevice counts; those of the scene and draw
// calls are not looked at.
bool NiDX7TexturePipeline::ProbeTestDraw(std::uint32_t& passes)
{
    // Both triangles cover the same corner of the target with opposite winding, so one of them
    // survives whichever way culling is set.
    static const float corners[6][2] = {{0, 0}, {0, 2}, {2, 0}, {0, 0}, {2, 0}, {0, 2}};
    ProbeVertex vertices[6];
    std::memset(vertices, 0, sizeof(vertices));
    for (int i = 0; i < 6; ++i) {
        vertices[i].x = corners[i][0];
        vertices[i].y = corners[i][1];
        vertices[i].z = 0.5f;
        vertices[i].rhw = 0.5f;
    }
    m_pkDevice->BeginScene();
    m_pkDevice->DrawPrimitive(gfx::PT_TRIANGLELIST, PROBE_FVF, vertices, 6, gfx::DP_WAIT);
    m_pkDevice->EndScene();
    // Cleared first, so that no pass count of an earlier test is left if the validation fails
    // without writing one.
    passes = 0;
    return gfx::Succeeded(m_pkDevice->ValidateDevice(passes));
}

// Returns false only when the device refuses the basic SELECTARG2 setup. On success the pairing
// table is filled by one of three ways: blend support alone, a cached outcome or the test draws.
bool NiDX7TexturePipeline::ProbeMultitexture(bool full)
{
    ResetStageStates();
    m_uiFlags &= ~(FLAG_TWO_MEMORIES | FLAG_VERTEX_LAST);
    // These three are assumed to hold until a test draw refutes them; RunFullProbe only ever
    // clears them.
    m_uiFlags |= FLAG_MULTI_TRILINEAR | FLAG_SECOND_FILTER | FLAG_MULTI_INDEPENDENT;
    m_pkDevice->SetTexture(0, nullptr);
    m_pkDevice->SetTexture(1, nullptr);
    // Only the operations change, the arguments are passed on from the stage cache. Both calls
    // must come before the validation below, which judges exactly this setup.
    SetColorOp(0, gfx::TOP_SELECTARG2, m_akCache[0].m_uiColorArg1, m_akCache[0].m_uiColorArg2);
    SetAlphaOp(0, gfx::TOP_SELECTARG2, m_akCache[0].m_uiAlphaArg1, m_akCache[0].m_uiAlphaArg2);

    // A missing capability bit is not final: the device is asked to validate the mode, and
    // creation fails only if it refuses that too.
    if (!(m_kCaps.textureOpCaps & gfx::TexOpCap(gfx::TOP_SELECTARG2))) {
        std::uint32_t passes = 0;
        if (gfx::Failed(m_pkDevice->ValidateDevice(passes))) {
            Warning("(Creation): Device cannot support required SELECTARG2 mode");
            Error("Creation failed: 3D Device cannot support required capabilities");
            return false;
        }
    }

    // Both limits matter: a device with three blend stages but only one simultaneous texture
    // cannot pair two textures.
    const bool twoStages = m_kCaps.maxTextureBlendStages >= 2 && m_kCaps.maxSimultaneousTextures >= 2;
    // Must be settled before ProbeCacheKey, which writes the flag into the key, and before
    // RunFullProbe, which creates its surfaces by it.
    if (twoStages && (m_kCaps.devCaps & gfx::DEVCAPS_SEPARATETEXTUREMEMORIES))
        m_uiFlags |= FLAG_TWO_MEMORIES;
    if (!full || !twoStages) {
        // Without test draws every format pair of an operation gets the same byte, the support its
        // blending gives.
        for (std::uint32_t op = 0; op < OP_COUNT; ++op)
            std::memset(m_aaaucPairing[op], GetOpSupport(op), sizeof(m_aaaucPairing[op]));
        ResetStageStates();
        return true;
    }

    // The outcome depends only on what the key names: a cached one is the
    // one the test draws would give.
    NiDX7ProbeCache::Outcome outcome;
    std::uint8_t support[OP_COUNT];
    for (std::uint32_t op = 0; op < OP_COUNT; ++op)
        support[op] = GetOpSupport(op);
    // An empty key means that the driver has no identity to file the outcome under; the test draws
    // then run on each full probe and nothing is stored.
    const std::string key = ProbeCacheKey();
    if (key.empty() || !NiDX7ProbeCache::Load(key, support, outcome)) {
        RunFullProbe(outcome);
        if (!key.empty())
            NiDX7ProbeCache::Store(key, outcome);
    }
    // Cached and fresh outcomes both pass through here, so they lead to the same table, flags and
    // progress reports.
    ApplyProbeOutcome(outcome);

    // The test draws leave probe surfaces set on both stages; they are taken off before the stage
    // states are reset.
    for (int i = 0; i < 2; ++i) {
        m_pkDevice->SetTexture(0, nullptr);
        m_pkDevice->SetTexture(1, nullptr);
    }
    ResetStageStates();
    return true;
}

// Draws every operation with every pair of available surfaces, once or twice over for the two
// places of vertex colour, keeps the better variant and then tests addressing and filtering with
// it. It changes m_uiFlags and the pairing table as it goes and leaves a copy of the results in
// outcome.
void NiDX7TexturePipeline::RunFullProbe(NiDX7ProbeCache::Outcome& outcome)
{
    // Test surfaces of every format slot, for the first and the second stage.
    const bool two = (m_uiFlags & FLAG_TWO_MEMORIES) != 0;
    gfx::Surface* firstSurfaces[SLOT_COUNT] = {};
    gfx::Surface* secondSurfaces[SLOT_COUNT] = {};
    // Slots without a surface stay null from the initialisers above, and the pair loops pass over
    // them.
    for (std::uint32_t slot = 0; slot < NO_SLOT; ++slot) {
        // With separate texture memories a texture belongs to one stage, so each stage gets a
        // surface of its own; otherwise -1 leaves the stage open.
        firstSurfaces[slot] = m_pkTextureManager->CreateProbeSurface(slot, two ? 0 : -1);
        secondSurfaces[slot] = m_pkTextureManager->CreateProbeSurface(slot, two ? 1 : -1);
    }
    // The probe vertices carry a single coordinate set, so both stages must read set 0. The device
    // is called directly here, hence the cached indices are written by hand.
    m_pkDevice->SetTextureStageState(0, gfx::TSS_TEXCOORDINDEX, 0);
    m_pkDevice->SetTextureStageState(1, gfx::TSS_TEXCOORDINDEX, 0);
    m_akCache[0].m_uiTexCoordIndex = m_akCache[1].m_uiTexCoordIndex = 0;

    struct Variant {
        std::uint32_t singlePass = 0, multiPass = 0, invalid = 0;
        std::uint8_t table[OP_COUNT][SLOT_COUNT][SLOT_COUNT] = {};
    };
    // The second variant stays all zero when it is not run, so its count of 0 can never beat the
    // first.
    Variant variants[2];
    // A pair that is drawn ends in exactly one of the three counts; a pair left out for want of a
    // surface is in none.
    auto runVariant = [&](Variant& v, bool vertexLast) {
        bool firstSingle = true;
        for (std::uint32_t op = 0; op < OP_COUNT; ++op) {
            SetSecondStageOp(op);
            for (std::uint32_t f1 = 0; f1 < SLOT_COUNT; ++f1) {
                for (std::uint32_t f2 = 0; f2 < SLOT_COUNT; ++f2) {
                    // The second stage of a pair is tested with the second-stage
                    // surface; a slot lacking its first-stage surface is left out.
                    if (!firstSurfaces[f1] || !firstSurfaces[f2] || !secondSurfaces[f2]) {
                        v.table[op][f1][f2] = 0;
                        continue;
                    }
                    m_pkDevice->SetTexture(0, firstSurfaces[f1]);
                    m_pkDevice->SetTexture(1, secondSurfaces[f2]);
                    if (!vertexLast) {
                        SetFirstStageOps(2, true, true);
                    } else {
                        SetThirdStageOps(2, true);
                        SetFirstStageOps(0, true, true);
                    }
                    std::uint32_t passes = 0;
                    const bool valid = ProbeTestDraw(passes);
                    const std::uint8_t support = GetOpSupport(op);
                    // A valid answer with more than one pass is no single-pass mode. With passes =
                    // 2 the pair counts as multi-pass if blending supports the operation, and as
                    // invalid if not.
                    if (!valid || passes > 1) {
                        v.table[op][f1][f2] = support;
                        if (support)
                            ++v.multiPass;
                        else
                            ++v.invalid;
                        continue;
                    }
                    // Tested once in each variant, on the first pair that works in a single pass,
                    // so that a refusal is due to the filters and not to the pair.
                    if (firstSingle) {
                        // Whether the second stage can filter on its own.
                        firstSingle = false;
                        SetStageState(1, gfx::TSS_MAGFILTER, gfx::TFG_LINEAR);
                        SetStageState(1, gfx::TSS_MINFILTER, gfx::TFN_LINEAR);
                        SetStageState(1, gfx::TSS_MIPFILTER, gfx::TFP_LINEAR);
                        if (!ProbeTestDraw(passes))
                            m_uiFlags &= ~FLAG_SECOND_FILTER;
                        // Back to point filtering, so that the remaining pairs are judged without
                        // the linear filters.
                        SetStageState(1, gfx::TSS_MAGFILTER, gfx::TFG_POINT);
                        SetStageState(1, gfx::TSS_MINFILTER, gfx::TFN_POINT);
                        SetStageState(1, gfx::TSS_MIPFILTER, gfx::TFP_NONE);
                    }
                    // The blend support is kept beside the single-pass bit, so the entry still
                    // tells whether the pair could be drawn in two passes.
                    v.table[op][f1][f2] = support | PAIR_SINGLE_PASS;
                    ++v.singlePass;
                }
            }
        }
    };

    runVariant(variants[0], false);
    // Vertex colour in the third stage needs a blend stage beyond those that carry textures. At
    // least two textures are certain here, so a larger stage count means three or more; with 2 and
    // 2 the variant is skipped.
    if (m_kCaps.maxSimultaneousTextures < m_kCaps.maxTextureBlendStages) {
        m_uiFlags |= FLAG_VERTEX_LAST;
        runVariant(variants[1], true);
    }

    const std::uint32_t vf = variants[0].singlePass, vl = variants[1].singlePass;
    const Variant* chosen = &variants[0];
    // A tie goes to vertex-first: 40 modes against 40 choose the first variant. ApplyProbeOutcome
    // reports by the same rule.
    if (vf >= vl) {
        m_uiFlags &= ~FLAG_VERTEX_LAST;
    } else {
        m_uiFlags |= FLAG_VERTEX_LAST;
        chosen = &variants[1];
    }
    // Copied before the tests below, which read the table to pick their operations.
    std::memcpy(m_aaaucPairing, chosen->table, sizeof(m_aaaucPairing));

    using Slots = NiDX7TextureFormatTable;
    // Without both surfaces neither test runs, and the addressing and trilinear flags keep the
    // values assumed at the start.
    if (firstSurfaces[Slots::RGB565] && firstSurfaces[Slots::DXT3]) {
        // Different addressing on the two stages.
        m_pkDevice->SetTexture(0, firstSurfaces[Slots::RGB565]);
        m_pkDevice->SetTexture(1, firstSurfaces[Slots::DXT3]);
        SetFirstStageOps((m_uiFlags & FLAG_VERTEX_LAST) ? 0 : 2, true, true);
        SetStageState(2, gfx::TSS_COLOROP, gfx::TOP_DISABLE);
        SetStageState(2, gfx::TSS_ALPHAOP, gfx::TOP_DISABLE);
        m_akCache[2].m_uiColorOp = m_akCache[2].m_uiAlphaOp = gfx::TOP_DISABLE;
        SetStageState(0, gfx::TSS_ADDRESS, gfx::TADDRESS_WRAP);
        SetStageState(1, gfx::TSS_ADDRESS, gfx::TADDRESS_CLAMP);
        std::uint32_t passes = 0;
        for (std::uint32_t op = 0; op < OP_COUNT; ++op) {
            if (!(m_aaaucPairing[op][Slots::RGB565][Slots::RGB565] & PAIR_SINGLE_PASS))
                continue;
            SetSecondStageOp(op);
            if (!ProbeTestDraw(passes)) {
                // The flag speaks for all operations together, so the first refusal settles it.
                m_uiFlags &= ~FLAG_MULTI_INDEPENDENT;
                break;
            }
        }
        // Equal addressing again, so that the trilinear test differs in its filters alone.
        SetStageState(0, gfx::TSS_ADDRESS, gfx::TADDRESS_WRAP);
        SetStageState(1, gfx::TSS_ADDRESS, gfx::TADDRESS_WRAP);

        // Trilinear filtering on both stages.
        if (m_kCaps.triCaps.textureFilterCaps & gfx::FILTERCAPS_MIPFLINEAR) {
            for (std::uint32_t s = 0; s < 2; ++s) {
                SetStageState(s, gfx::TSS_MAGFILTER, gfx::TFG_LINEAR);
                SetStageState(s, gfx::TSS_MINFILTER, gfx::TFN_LINEAR);
                SetStageState(s, gfx::TSS_MIPFILTER, gfx::TFP_LINEAR);
            }
            for (std::uint32_t op = 0; op < OP_COUNT; ++op) {
                if (!(m_aaaucPairing[op][Slots::RGB565][Slots::RGB565] & PAIR_SINGLE_PASS))
                    continue;
                SetSecondStageOp(op);
                if (!ProbeTestDraw(passes)) {
                    m_uiFlags &= ~FLAG_MULTI_TRILINEAR;
                    break;
                }
            }
        }
    }
    for (std::uint32_t slot = 0; slot < NO_SLOT; ++slot) {
        if (firstSurfaces[slot])
            firstSurfaces[slot]->Release();
        if (secondSurfaces[slot])
            secondSurfaces[slot]->Release();
    }

    // FLAG_TWO_MEMORIES is not among the outcome's flags: it comes from the device's capabilities
    // and is part of the key instead.
    outcome.m_uiFlags = m_uiFlags & NiDX7ProbeCache::OUTCOME_FLAGS;
    outcome.m_uiVertexFirstSingle = vf;
    outcome.m_uiVertexLastSingle = vl;
    // These two describe the chosen variant only, while the single-pass counts of both are kept
    // for the comparison in the reports.
    outcome.m_uiMultiPass = chosen->multiPass;
    outcome.m_uiInvalid = chosen->invalid;
    std::memcpy(outcome.m_aaaucPairing, chosen->table, sizeof(outcome.m_aaaucPairing));
}

// Takes over an outcome without touching the device: flags and table first, then the reports,
// which read the new flags.
void NiDX7TexturePipeline::ApplyProbeOutcome(const NiDX7ProbeCache::Outcome& outcome)
{
    // The cache keeps the pipeline's own table and flags: they must stay alike.
    static_assert(NiDX7ProbeCache::OP_COUNT == OP_COUNT && NiDX7ProbeCache::SLOT_COUNT == SLOT_COUNT);
    // The table is copied as raw bytes, so the sizes must agree as well as the counts.
    static_assert(sizeof(outcome.m_aaaucPairing) == sizeof(m_aaaucPairing));
    static_assert(NiDX7ProbeCache::PAIR_SINGLE_PASS == PAIR_SINGLE_PASS);
    static_assert(NiDX7ProbeCache::FLAG_VERTEX_LAST == FLAG_VERTEX_LAST);
    static_assert(NiDX7ProbeCache::OUTCOME_FLAGS ==
                  (FLAG_MULTI_TRILINEAR | FLAG_VERTEX_LAST | FLAG_SECOND_FILTER | FLAG_MULTI_INDEPENDENT));
    // Replaces just the outcome's flags; others, such as FLAG_TWO_MEMORIES, keep their values.
    m_uiFlags = (m_uiFlags & ~NiDX7ProbeCache::OUTCOME_FLAGS) | outcome.m_uiFlags;
    std::memcpy(m_aaaucPairing, outcome.m_aaaucPairing, sizeof(m_aaaucPairing));

    // The reports in the order the test draws come to them.
    const std::uint32_t vf = outcome.m_uiVertexFirstSingle, vl = outcome.m_uiVertexLastSingle;
    if (vf)
        ProgressCount("(Creation): Device supports vertex-firstsingle pass multitexturing: %u modes", vf);
    // The same condition under which RunFullProbe tries the second variant. Both limits are in the
    // cache key, so it also fits a cached outcome.
    if (m_kCaps.maxSimultaneousTextures < m_kCaps.maxTextureBlendStages) {
        Progress("(Creation): - trying single-pass vertex-last");
        if (vl)
            ProgressCount("(Creation): Device supports vertex-lastsingle pass multitexturing: %u modes", vl);
    }
    if (vf > vl)
        Progress("(Creation): Device supports more single-pass vertex-first than vertex-last modes");
    else if (vf == vl)
        Progress(
            "(Creation): Device supports an equal number ofsingle-pass vertex-first and vertex-last modes");
    else
        Progress("(Creation): Device supports more single-pass vertex-last than vertex-first modes");
    ProgressCount("(Creation): Number of available single-pass multitexture modes: %u", vf >= vl ? vf : vl);
    ProgressCount("(Creation): Number of available multi-pass multitexture modes: %u", outcome.m_uiMultiPass);
    ProgressCount("(Creation): Number of available invalid multitexture modes: %u", outcome.m_uiInvalid);
    if (!(m_uiFlags & FLAG_MULTI_TRILINEAR))
        Progress("(Creation): Device cannot do trilerp in multitexture mode");
    if (!(m_uiFlags & FLAG_MULTI_INDEPENDENT)) {
        Progress("(Creation): Device cannot do independent texture addressing inmultitexture mode");
        Progress("(Creation): NI D3D Renderer will multipass these cases");
    }
}

// Builds a text of all that the test draws depend on: probe version, capabilities, blend support,
// available formats and driver identity. A difference in any of them gives another key and so a
// new probe.
std::string NiDX7TexturePipeline::ProbeCacheKey() const
{
    const char* identity = m_pkDevice->GetDriverIdentity();
    if (!identity || !*identity)
        return std::string();
    // Raise the version whenever the probe's draws or decisions change, so
    // that no outcome of an older probe is taken.
    constexpr int kProbeVersion = 1;
    char text[512];
    std::snprintf(text, sizeof(text), "multitexture probe %d\ncaps %08x %u %u %08x %08x %08x\nblend",
                  kProbeVersion, unsigned(m_kCaps.textureOpCaps), unsigned(m_kCaps.maxTextureBlendStages),
                  unsigned(m_kCaps.maxSimultaneousTextures), unsigned(m_kCaps.devCaps),
                  unsigned(m_kCaps.triCaps.textureFilterCaps), unsigned(m_uiFlags & FLAG_TWO_MEMORIES));
    std::string key = text;
    // One " 2" or " 0" for each operation, as GetOpSupport answers.
    for (std::uint32_t op = 0; op < OP_COUNT; ++op)
        key += ' ' + std::to_string(GetOpSupport(op));
    key += "\nformats";
    const NiDX7TextureFormatTable* formats = m_pkTextureManager->GetFormatTable();
    // The available formats decide which pairs are drawn. A missing format table counts as having
    // none, with " 0" for each slot.
    for (std::uint32_t slot = 0; slot < NO_SLOT; ++slot)
        key += formats && formats->Get(slot) ? " 1" : " 0";
    key += "\n";
    // Appended to the string and not printed into the buffer above, so a long identity is never
    // cut short.
    key += identity;
    return key;
}
