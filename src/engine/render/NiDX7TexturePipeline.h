// The texture-stage pipeline of the device renderer: turns the texture maps of
// a draw and its texture effects into stage records, groups them into passes
// of one or two stages (what the device can pair, learnt by the multitexture
// probe), and sets the stage states of each pass through a cache.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "engine/image/NiPixelFormat.h"
#include "engine/render/device/NiDX7ProbeCache.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/texture/NiTexture.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>
#include <string>

class NiDX7RenderState;
class NiDX7TextureManager;
class NiPropertyState;
class NiSourceTexture;
class NiTextureEffect;

class NiDX7TexturePipeline {
public:
    // Capability flags.
    enum : std::uint32_t {
        FLAG_INDEPENDENT_UV = 0x1,     // separate U and V addressing
        FLAG_MULTI_TRILINEAR = 0x2,    // trilinear filtering with two stages active
        FLAG_TWO_MEMORIES = 0x4,       // one texture memory per stage
        FLAG_VERTEX_LAST = 0x8,        // vertex colour applied in the third stage
        FLAG_SECOND_FILTER = 0x10,     // the second stage may filter on its own
        FLAG_MULTI_INDEPENDENT = 0x20, // the two stages may address differently
        FLAG_CLAMP = 0x80,             // clamped addressing
        FLAG_PROJECTED = 0x100,        // projected texture coordinates
    };

    // Operation codes: the role of a record as the second stage of a pass and
    // the frame-buffer blend of a later pass it opens.
    enum : std::uint32_t {
        OP_ADD = 0,
        OP_DECAL = 1,
        OP_MODULATE = 2,
        OP_DETAIL = 3,
        OP_ENVIRONMENT = 4,
        OP_COUNT = 5,
    };

    // Bits of GetUnsupportedFeatures.
    enum : std::uint32_t {
        MISSING_MULTIPASS = 0x1,
        MISSING_MULTIPASS_BLEND = 0x8,
        MISSING_CLAMP = 0x10,
        MISSING_INDEPENDENT_UV = 0x20,
        MISSING_MULTIPASS_FOG = 0x40,
        MISSING_NO_TEXTURE = 0x80,
        MISSING_STAGES_FULL = 0x100,
        MISSING_PROJECTED_LIGHT = 0x200,
        MISSING_PROJECTED_SHADOW = 0x400,
        MISSING_ENVIRONMENT = 0x800,
        MISSING_FOG_MAP = 0x1000,
        MISSING_DARK = 0x2000,
        MISSING_DETAIL = 0x4000,
        MISSING_GLOSS = 0x8000,
        MISSING_GLOW_OR_DECAL = 0x10000,
        MISSING_PERSPECTIVE = 0x80000,
        MISSING_PLANE_MASK = 0x100000,
    };

    static constexpr std::uint32_t MAX_STAGES = 8;
    static constexpr std::uint32_t SLOT_COUNT = 11; // ten format slots and "none"
    static constexpr std::uint32_t NO_SLOT = 10;
    static constexpr std::uint32_t MAX_EFFECTS = 8;
    // Bit of a pairing entry: the two can share one pass.
    static constexpr std::uint8_t PAIR_SINGLE_PASS = 0x80;

    // One stage as a draw wants it.
    struct Stage {
        Stage();

        NiPointer<NiTexture> m_spTexture;
        std::uint32_t m_uiSlot;
        std::uint32_t m_uiFilter;
        std::uint32_t m_uiAddressU;
        std::uint32_t m_uiAddressV;
        // A coordinate set, or a generation mode (gfx::TCI_*).
        std::uint32_t m_uiTexCoordIndex;
        gfx::Matrix m_kTransform;
        bool m_bProjected;
        std::uint32_t m_uiOperation;
        bool m_bVertexColor;
        // The map or effect the record came from; compared, never followed.
        const void* m_pvSource;
        // The effect's mode word was 1 (environment added in the base pass).
        bool m_bModeFlag;
    };

    // The device's stage states as last set, per stage.
    struct StageCache {
        std::uint32_t m_uiColorOp = 0;
        std::uint32_t m_uiColorArg1 = 0;
        std::uint32_t m_uiColorArg2 = 0;
        std::uint32_t m_uiAlphaOp = 0;
        std::uint32_t m_uiAlphaArg1 = 0;
        std::uint32_t m_uiAlphaArg2 = 0;
        NiPointer<NiTexture> m_spTexture;
        std::uint32_t m_uiTexCoordIndex = 0;
        std::uint32_t m_uiAddressU = 0;
        std::uint32_t m_uiAddressV = 0;
        std::uint32_t m_uiFilter = 0;
        std::uint32_t m_uiTransformKind = 0; // 0 off, 1 count 2, 2 projected
    };

    // Routine that fills a record's coordinate index and texture transform
    // from an effect's world projection.
    using CoordRoutine = void (NiDX7TexturePipeline::*)(const NiMatrix3& projection,
                                                        const NiPoint3& translation, Stage& record);

    // The pipeline on the device (referenced) with the render-state manager
    // and texture manager (one reference each); the fallback format is that of
    // the renderer's white texture, used for the plane-mask texture. Runs the
    // quick multitexture probe; null when the device cannot draw untextured.
    static NiDX7TexturePipeline* Create(gfx::Device* device, const gfx::DeviceDesc& caps,
                                        NiDX7RenderState* renderState, NiDX7TextureManager* textureManager,
                                        const NiPixelFormat& fallbackFormat);
    ~NiDX7TexturePipeline();
    NiDX7TexturePipeline(const NiDX7TexturePipeline&) = delete;
    NiDX7TexturePipeline& operator=(const NiDX7TexturePipeline&) = delete;

    // Builds the stage list and passes of the next draw.
    void BuildStages(NiPropertyState* properties, NiDynamicEffectState* effects, bool normals,
                     std::uint32_t textureSets, std::uint32_t vertexCount);
    // Sets the stage states of the next pass; true while more passes follow.
    bool ApplyNextPass();
    // What the device cannot draw of the state pair (MISSING_* bits).
    std::uint32_t GetUnsupportedFeatures(NiPropertyState* properties, NiDynamicEffectState* effects);
    // Puts stages 0-3 into a known state, on the device and in the cache.
    void ResetStageStates();

    // Learns which stage pairs the device draws in one pass (full: by test
    // draws; else every pair is two passes). False when the device cannot
    // draw without a texture.
    bool ProbeMultitexture(bool full);
    // 2 when an operation can be drawn as a later blended pass, else 0.
    std::uint8_t GetOpSupport(std::uint32_t operation) const;

    // --- Texture effects.
    // Rebuilds the effect records when the state is not the one they were built for.
    void SetEffectState(NiDynamicEffectState* effects);
    // Forgets the effect records, so that the next draw rebuilds them.
    void ForgetEffectState();
    bool SetupEffectStage(NiTextureEffect* effect, Stage& record);
    void SetLightMask(NiTextureEffect* effect);
    void SetShadowMask(NiTextureEffect* effect);
    bool IsEffectMissing(NiTextureEffect* effect, bool& planeMaskMissing, bool& perspective) const;
    void WorldParallelCoords(const NiMatrix3& projection, const NiPoint3& translation, Stage& record);
    void WorldPerspectiveCoords(const NiMatrix3& projection, const NiPoint3& translation, Stage& record);
    void WorldEnvironmentCoords(const NiMatrix3& projection, const NiPoint3& translation, Stage& record);
    void CameraEnvironmentCoords(const NiMatrix3& projection, const NiPoint3& translation, Stage& record);
    // Sphere maps from the world-space (true) or camera-space reflection.
    void SetWorldSpaceEnvMapping(bool worldSpace);
    // The camera's rotation (columns right, up, view direction) and location.
    void SetCameraData(const NiMatrix3& rotation, const NiPoint3& translation);

    // --- State, for the renderer and for checks.
    std::uint32_t GetFlags() const { return m_uiFlags; }
    void SetFlags(std::uint32_t flags) { m_uiFlags = flags; }
    std::uint8_t GetPairing(std::uint32_t operation, std::uint32_t first, std::uint32_t second) const
    {
        return m_aaaucPairing[operation % OP_COUNT][first % SLOT_COUNT][second % SLOT_COUNT];
    }
    std::uint32_t GetFilterTable(std::uint32_t mode, std::uint32_t part) const
    {
        return m_aauiFilterTable[mode % 6][part % 3];
    }
    std::uint32_t GetStageCount() const { return m_uiStageCount; }
    const Stage* GetStage(std::uint32_t index) const
    {
        return index < MAX_STAGES ? m_apkStages[index] : nullptr;
    }
    std::uint32_t GetPassCount() const { return m_uiPassCount; }
    std::uint32_t GetPassSize(std::uint32_t pass) const
    {
        return pass < MAX_STAGES ? m_auiPassSizes[pass] : 0;
    }
    const StageCache& GetStageCache(std::uint32_t stage) const { return m_akCache[stage % MAX_STAGES]; }
    const Stage& GetNoTextureRecord() const { return m_kNoTexture; }
    NiAlphaProperty* GetPassBlend(std::uint32_t operation) const
    {
        return operation < OP_ENVIRONMENT ? m_aspPassBlends[operation].Get() : nullptr;
    }
    NiDynamicEffectState* GetEffectState() const { return m_spEffectState; }
    std::uint32_t GetEffectCount() const { return m_uiEffectCount; }
    NiSourceTexture* GetMaskTexture() const;
    // Effect record groups, in the order the stage list takes them.
    enum EffectGroup : std::uint32_t {
        GROUP_PROJ_LIGHTS,
        GROUP_PLANE_LIGHTS,
        GROUP_LIGHT_MASKS,
        GROUP_PLANE_SHADOWS,
        GROUP_SHADOW_MASKS,
        GROUP_PROJ_SHADOWS,
        GROUP_COUNT,
    };
    // The records of a group (MAX_EFFECTS of them) and how many are built.
    const Stage* GetEffectRecords(std::uint32_t group) const;
    std::uint32_t GetEffectRecordCount(std::uint32_t group) const;
    // The environment and fog records, null when not built.
    const Stage* GetEnvironmentRecord() const { return m_bEnvironmentPresent ? &m_kEnvironment : nullptr; }
    const Stage* GetFogMapRecord() const { return m_bFogMapPresent ? &m_kFogMap : nullptr; }

private:
    NiDX7TexturePipeline(gfx::Device* device, const gfx::DeviceDesc& caps, NiDX7RenderState* renderState,
                         NiDX7TextureManager* textureManager);

    void ReadCapabilities();
    // Effect records, coordinate routines and the mask texture (made once).
    void InitEffectRecords(const NiPixelFormat& fallbackFormat);
    // The device format slot of a texture on this renderer (made on demand), or NO_SLOT.
    std::uint32_t GetTextureSlot(NiTexture* texture) const;

    // Stage list building.
    Stage* AllocateStage(NiTexture* texture, std::uint32_t clamp, std::uint32_t filter,
                         std::uint32_t operation, std::uint32_t textureSet, std::uint32_t setCount,
                         const void* source);
    bool IsPairable(const Stage* first, const Stage* second) const;
    void AddPass(Stage* first, Stage* second);
    bool AddSingle(Stage* record);
    int PairStages(Stage* first, Stage* second);
    int PairOptional(Stage* first, Stage* second, bool firstOnly);
    // A pair of plain effect records two by two, a last odd one alone.
    void PairRun(Stage* records, std::uint32_t count);
    // Places base (with its partner) and records the draw's vertex colour.
    void PlaceBaseWith(Stage* base, Stage* partner, bool firstOnly, bool vertexColor);

    // Stage states through the cache.
    void SetStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
    void SetColorOp(std::uint32_t stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2);
    void SetAlphaOp(std::uint32_t stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2);
    void DisableStage1();
    void SetFirstStageOps(std::uint32_t applyMode, bool texture, bool vertexColor);
    void SetSecondStageOp(std::uint32_t operation);
    void SetThirdStageOps(std::uint32_t applyMode, bool vertexColor);
    void SetStageCoords(std::uint32_t stage, const Stage& record);
    void SetStageFilter(bool mipmapped, bool trilinear, std::uint32_t stage, std::uint32_t mode);
    void SetStageAddress(std::uint32_t stage, const Stage& record);
    void BindStage(std::uint32_t stage, int pool, const Stage& record, bool trilinear, std::uint32_t filter,
                   bool& bound);
    bool ProbeTestDraw(std::uint32_t& passes);
    // The full probe's test draws; sets the flags and fills the outcome.
    void RunFullProbe(NiDX7ProbeCache::Outcome& outcome);
    // Takes the outcome's table and flags and reports what they say.
    void ApplyProbeOutcome(const NiDX7ProbeCache::Outcome& outcome);
    // What the outcome of the full probe depends on besides the probe itself:
    // the driver's names and the capabilities and formats the probe reads.
    // Empty when the device has no stable name (nothing is cached then).
    std::string ProbeCacheKey() const;

    gfx::Device* m_pkDevice;
    gfx::DeviceDesc m_kCaps;
    NiDX7RenderState* m_pkRenderState;
    std::uint32_t m_uiFlags = 0;
    std::uint32_t m_uiApplyMode = 0;
    std::uint32_t m_aauiClampTable[4][2];
    std::uint32_t m_aauiFilterTable[6][3];
    std::uint32_t m_aauiApplyTable[5][2];
    std::uint32_t m_auiSecondStageOps[OP_COUNT];
    std::uint8_t m_aaaucPairing[OP_COUNT][SLOT_COUNT][SLOT_COUNT];
    NiPointer<NiAlphaProperty> m_aspPassBlends[4];
    NiDX7TextureManager* m_pkTextureManager;
    std::uint32_t m_uiMaxStages = MAX_STAGES;
    std::uint32_t m_uiProjectedFlags = gfx::TTFF_COUNT2;
    std::uint32_t m_uiApplyAlphaOp = gfx::TOP_MODULATE; // apply mode 2, set per draw

    StageCache m_akCache[MAX_STAGES];

    Stage* m_apkStages[MAX_STAGES] = {};
    std::uint32_t m_uiStageCount = 0;
    std::uint32_t m_uiCurrentStage = 0;
    std::uint32_t m_auiPassSizes[MAX_STAGES] = {};
    std::uint32_t m_uiPassIndex = 0;
    std::uint32_t m_uiPassCount = 0;

    Stage m_akBaseRecords[MAX_STAGES];
    std::uint32_t m_uiBaseRecordsUsed = 0;
    Stage m_kNoTexture;

    // Effect records by group, with the count of each group of four.
    Stage m_akProjLights[MAX_EFFECTS];
    Stage m_akPlaneLights[MAX_EFFECTS];
    Stage m_akLightMasks[MAX_EFFECTS];
    Stage m_akPlaneShadows[MAX_EFFECTS];
    Stage m_akShadowMasks[MAX_EFFECTS];
    Stage m_akProjShadows[MAX_EFFECTS];
    Stage m_kEnvironment;
    bool m_bEnvironmentPresent = false;
    Stage m_kFogMap;
    bool m_bFogMapPresent = false;
    std::uint32_t m_uiProjLightCount = 0;
    std::uint32_t m_uiPlaneLightCount = 0;
    std::uint32_t m_uiPlaneShadowCount = 0;
    std::uint32_t m_uiProjShadowCount = 0;
    // Stages taken by effects and their masks together (at most MAX_EFFECTS).
    std::uint32_t m_uiEffectCount = 0;

    NiMatrix3 m_kCameraRotation;
    NiPoint3 m_kCameraTranslation;
    CoordRoutine m_apfnCoordRoutines[5] = {};
    // The state the effect records were built for; held so that its address
    // cannot be taken by a new state while the records still describe it.
    NiPointer<NiDynamicEffectState> m_spEffectState;
    // The 2 x 1 black-and-white texture of plane masks, and its format slot.
    NiPointer<NiTexture> m_spMaskTexture;
    std::uint32_t m_uiMaskSlot = NO_SLOT;
    bool m_bDisableOp = false;
};
