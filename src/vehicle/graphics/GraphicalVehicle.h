// The visible car: a game object of the level that owns the car's scene graph
// and everything drawn with it: the model (from its file or shared through
// the geometry cache) painted in a colour set, the wheels placed from the
// physics, the glowing light nodes and the effect adapters switched from the
// controls and the car's state, the shadow, the environment maps and the
// car's own light. It does no physics: the vehicle pushes its state in.
#pragma once

#include "app/scene/VoskNiVertexPaintIterator.h"
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "vehicle/graphics/GraphicalWheel.h"
#include "vehicle/graphics/VehicleSFXAdapter.h"

#include <cstdint>
#include <vector>

class CAnimatableVehiclePartManager;
class CEnvMapModifier;
class CGraphicalDriver;
class CGlowableObject;
class CVehicleLighting;
class CVoskGameLevel;
class CVoskGameObjectGraphicalVehicle;
class CVoskGameObjectLightingProperty;
class CVoskGameObjectVizInfo;
class CVoskIniFile;
class CVoskIniSection;
class CVoskNiGeometryCache;
struct SVehicleControlsSimple;

// Light-state words: 1 on, 0 off, -1 undecided.
enum VehicleLightState : std::int32_t {
    VLS_SIREN = 0,
    VLS_BRAKE = 1,
    VLS_HEAD = 2,
    VLS_REAR = 3,
    VLS_REVERSE = 4,
    VLS_INDICATOR_LEFT = 5,
    VLS_INDICATOR_RIGHT = 6,
    VLS_COUNT = 7,
};

// Which model a car loads (section "lod_0" of its graphics settings), its
// wheel records and glowing nodes.
class CVoskVehicleLODInfo : public CVoskRC {
public:
    CVoskVehicleLODInfo();
    ~CVoskVehicleLODInfo() override;

    // "lodfilename", "lodnodename", "damagefilename", "damagenodename" of
    // [lod_0], each added with its default when missing.
    void ReadSettings(CVoskIniFile* settings, const VoskString& carName);
    // The shadow is allowed for roles 1, 2 and 3.
    void SetRoleFlags(std::int32_t role) { m_bShadowRole = role >= 1 && role <= 3; }
    void Clear();

    std::vector<GraphicalWheel> m_aWheels;
    bool m_bShadowRole = false;
    std::int32_t m_iDamageModel = 0;
    NiPointer<NiAVObject> m_spModel;
    VoskString m_sModelFile;
    VoskString m_sModelNode;
    VoskString m_sDamageFile;
    VoskString m_sDamageNode;
    CVoskArray<CVoskRCPtr<CGlowableObject>> m_aGlowables;
};

class CVoskGameObjectGraphicalVehicleType : public CVoskGameObjectType {
public:
    // What one car is built from; read during creation only.
    class CArgs : public CVoskObjectNoCopy {
    public:
        CArgs() = default;
        virtual ~CArgs();
        // The colour-set name under which a cached model is shared (empty).
        virtual VoskString GetColorSetName(CVoskGameObjectGraphicalVehicle* vehicle,
                                           const CVoskGameFrameContext& context);
        // The colour set applied at creation (0).
        virtual std::int32_t GetColorIndex(CVoskGameObjectGraphicalVehicle* vehicle,
                                           const CVoskGameFrameContext& context);
        // Handed to the wheel scan, which gives it no effect (true).
        virtual bool UsesWheelRoot() { return true; }

        std::int32_t m_iRole = -1;
        std::int32_t m_iVolumeShadow = 0;
        std::int32_t m_iKeepShadowType = 0;
        CVoskNiGeometryCache* m_pkGeometryCache = nullptr;
        CVoskIniFile* m_pkSettings = nullptr;
        std::int32_t m_iVertexPaintMode = 2;
        NiNode* m_pkParentNode = nullptr;
        NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
        NiPoint3 m_kTranslation = NiPoint3(0, 0, 0);
        VoskString m_sCarName;
        std::uint8_t m_ucEffects = 1;
        std::uint8_t m_ucGlowables = 1;
        std::uint8_t m_ucCacheColour = 0;
        std::uint8_t m_ucNoWheelSettings = 0;
    };

    CVoskGameObjectGraphicalVehicleType();
    explicit CVoskGameObjectGraphicalVehicleType(const VoskString& name);
    ~CVoskGameObjectGraphicalVehicleType() override;

    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectGraphicalVehicleType"; }

    // Builds a car in twenty recorded steps (GetBuildSteps). Null with a diagnostic
    // when the arguments lack the settings file or the parent node. The
    // caller adds the object to the level.
    CVoskGameObjectGraphicalVehicle* CreateVehicle(CArgs& args, const CVoskGameFrameContext& context);
    // The level's "GraphicVehicle" type builds the car; null without it.
    static CVoskGameObjectGraphicalVehicle* CreateFromLevel(const CVoskGameFrameContext& context,
                                                            CArgs& args);

    // The track's environment-map modifiers of one section: true when no
    // entry was malformed and the entries read match "Count".
    bool LoadEnvMapModifiers(const CVoskIniSection* section, const CVoskGameFrameContext& context);
    std::uint32_t GetEnvMapModifierCount() const { return m_aModifiers.GetSize(); }
    CEnvMapModifier* GetEnvMapModifier(std::uint32_t i) const { return m_aModifiers[i].Get(); }

private:
    // The build's steps 2 to 7: the settings file read (the defaults it
    // lacked kept in memory and reported once).
    static void ReadVehicleSettings(CVoskGameObjectGraphicalVehicle& vehicle, CArgs& args);
    // Steps 8 to 14: the model's scene with shadow, wheels, lights, effects,
    // driver and animated parts.
    static void BuildVehicleScene(CVoskGameObjectGraphicalVehicle& vehicle, CArgs& args,
                                  const CVoskGameFrameContext& build);
    // Steps 15 to 19: effects parented, environment maps, the scene brought
    // up to date, culling bits and compaction.
    void FinishVehicleScene(CVoskGameObjectGraphicalVehicle& vehicle);

    CVoskArray<CVoskRCPtr<CEnvMapModifier>> m_aModifiers;
};

// Registers "GraphicVehicle" with the level unless it is there.
void RegisterGraphicalVehicleType(CVoskGameLevel* level);

class CVoskGameObjectGraphicalVehicle : public CVoskGameObject {
    friend class CVoskGameObjectGraphicalVehicleType;

public:
    // The particle-system lists are bounded: more entries than this are a
    // malformed file.
    static constexpr std::int32_t kMaxParticleSystems = 16;
    // Colour sets and colours per set read at most.
    static constexpr std::int32_t kMaxColorSets = 16;
    static constexpr std::int32_t kMaxColors = 16;

    CVoskGameObjectGraphicalVehicle(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectGraphicalVehicle() override;

    void Update(const CVoskGameFrameContext& context) override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;
    // The driver figure, its ranges read from the main settings file.
    virtual CVoskRCPtr<CGraphicalDriver> CreateGraphicalDriver(const CVoskGameFrameContext& context);
    // The animated parts below the root node, already found.
    virtual CVoskRCPtr<CAnimatableVehiclePartManager>
    CreateAnimatablePartManager(const CVoskGameFrameContext& context);

    // --- Per-frame inputs (each marks the effect inputs changed on a change).
    void SetTurboSparks(bool on);
    void SetDamageLevel(float level);
    void SetSkidFlags(bool on);
    void SetWheelFlag(std::uint8_t (&flags)[4], std::int32_t wheel, bool on);
    // Turns the effect inputs into adapter switches.
    void UpdateEffectAdapters();
    void SetLightStatesFromControls(const SVehicleControlsSimple& controls);
    void ApplyLightStates();
    void UpdateShadows(bool enabled, const CVoskGameFrameContext& context);
    void UpdateLighting(CVoskGameObjectVizInfo* record, bool enabled, const CVoskGameFrameContext& context);
    void SetDynamicEffectsOn(bool on);
    void ApplyColorSet(std::int32_t index);
    void DisableShadows() { m_ucShadowsEnabled = 0; }
    void RotateWheels(float angle);
    float GetWheelRadius() const;

    // --- Surfaces under the wheels. The track's surface triggers set the
    // water and dust marks; the surface detection of the car's update state
    // rewrites its own four sets every draw. The two are kept apart so that
    // a detection never wipes a trigger's mark: effects and sound read the
    // union.
    bool IsWheelInWater(std::int32_t w) const
    {
        return w >= 0 && w <= 3 && (m_aucWater[w] || m_aucDetectedWater[w]);
    }
    bool IsWheelOnDirt(std::int32_t w) const
    {
        return w >= 0 && w <= 3 && (m_aucDust[w] || m_aucDetectedDirt[w]);
    }
    bool IsWheelOnGrass(std::int32_t w) const { return w >= 0 && w <= 3 && m_aucGrass[w]; }
    bool IsWheelOnRoad(std::int32_t w) const { return w >= 0 && w <= 3 && m_aucRoad[w]; }
    bool IsWheelSkidding(std::int32_t w) const { return w >= 0 && w <= 3 && m_aucSkid[w]; }

    // --- Per-draw work of the driver figure and the animated parts (run by
    // the car's update state; a car without them does nothing).
    bool HasDriverFigure() const { return m_spDriver.IsValid(); }
    // Animated: the figure's full step for the vehicle, then it is drawn;
    // otherwise it is only drawn where the model now stands.
    void UpdateDriverFigure(const CVoskGameFrameContext& context, CVoskGameObject* vehicle, NiCamera* camera,
                            bool animate);
    // Advances every part by the time since the last call.
    void UpdateAnimatedParts(const CVoskGameFrameContext& context);

    // --- Creation pieces (the type's build runs them in order).
    void ReadColorSets(CVoskIniFile* settings);
    // The colour sets a graphics settings file names ([colorsets] and its
    // [colorset_N] sections), bounded; none without a file. The menu's car
    // screen offers the same sets the car is painted with.
    static std::vector<VoskColorSet> ReadColorSetsFrom(CVoskIniFile* settings);
    void BuildModelRoot(CVoskGameObjectGraphicalVehicleType::CArgs& args,
                        const CVoskGameFrameContext& context);
    NiPointer<NiNode> LoadModel(CVoskGameObjectGraphicalVehicleType::CArgs& args,
                                const CVoskGameFrameContext& context);
    void SetUpShadow(CVoskGameObjectGraphicalVehicleType::CArgs& args, const CVoskGameFrameContext& context);
    static NiNode* FindShadowNode(NiNode* node);
    void CollectGraphicalWheels(NiNode* node, bool flag);
    void CollectGlowables(NiNode* node);
    void CollectTextureEffects(CVoskArray<NiPointer<NiTextureEffect>>& list, NiNode* node);
    void CleanupEnvMaps();
    void CreateCollisionParticleSystems(CVoskIniFile* settings, const CVoskGameFrameContext& context);
    void CreateWheelParticleSystems(CVoskIniFile* settings, const CVoskGameFrameContext& context);

    // One entry of a particle-system list: its file and wheels.
    struct SParticleSystemEntry {
        VoskString m_sFile;
        std::vector<std::int32_t> m_aWheels;
    };
    // Reads a list ("count", "particlesystem_%d", each entry's "inifile"
    // and, with wheels, "Wheels"); nothing is written to the file.
    static std::vector<SParticleSystemEntry>
    ReadParticleSystemList(CVoskIniFile* settings, const CVoskIniSection* section, bool withWheels);

    // --- State.
    NiNode* GetRootNode() const { return m_spRoot; }
    CVoskVehicleLODInfo& GetLODInfo() { return m_kLODInfo; }
    VehicleSFXAdapterList& GetAdapters() { return m_aAdapters; }
    // Whether the view is from outside the car (false with the camera in or
    // at it); the car keeps it in step with its own flag.
    bool IsExteriorView() const { return m_ucExteriorView != 0; }
    void SetExteriorView(bool exterior) { m_ucExteriorView = exterior ? 1 : 0; }
    CVehicleLighting* GetLighting() const { return m_spLighting.Get(); }
    CGraphicalDriver* GetDriverFigure() const { return m_spDriver.Get(); }
    CAnimatableVehiclePartManager* GetAnimatedParts() const { return m_spAnimatedParts.Get(); }
    std::uint32_t GetLightingPropertyCount() const { return m_aLightingProperties.GetSize(); }
    CVoskGameObjectLightingProperty* GetLightingProperty(std::uint32_t i) const;
    std::uint32_t GetColorSetCount() const { return static_cast<std::uint32_t>(m_aColorSets.size()); }
    const VoskColorSet& GetColorSet(std::uint32_t i) const { return m_aColorSets[i]; }
    std::int32_t GetCurrentColorSet() const { return m_iCurrentColorSet; }
    const CVoskArray<NiPointer<NiTextureEffect>>& GetTextureEffects() const { return m_aTextureEffects; }
    const SGraphicalWheelSettings& GetWheelSettings() const { return m_kWheelSettings; }
    std::int32_t GetRequestedLightState(std::int32_t i) const { return m_aiRequestedLights[i]; }
    std::int32_t GetAppliedLightState(std::int32_t i) const { return m_aiAppliedLights[i]; }
    void SetRequestedLightState(std::int32_t i, std::int32_t value) { m_aiRequestedLights[i] = value; }
    std::int32_t GetShadowState() const { return m_iShadowState; }
    std::int32_t GetRole() const { return m_iRole; }
    const VoskString& GetSettingsFileName() const { return m_sSettingsFileName; }
    CVoskGameObject* GetOwner() const { return m_kOwner.Get(); }
    void SetOwner(CVoskGameObject* owner) { m_kOwner = owner; }
    // The creation steps in the order they ran.
    const std::vector<std::int32_t>& GetBuildSteps() const { return m_aBuildSteps; }
    // How often the ini scan of particle-system files ran (tests).
    std::uint32_t GetParticleFileScans() const { return m_uiParticleFileScans; }

    float m_fStrongestImpact = 0.0f;
    float m_fScratchThreshold = 0.001f;
    float m_fDamageThreshold = 0.05f;
    NiPoint3 m_kImpactVector = NiPoint3(0, 0, 0);
    std::uint8_t m_ucEffectInputsChanged = 1;
    // Trigger marks (see IsWheelInWater).
    std::uint8_t m_aucWater[4] = {0, 0, 0, 0};
    std::uint8_t m_aucDust[4] = {0, 0, 0, 0};
    // Detected surfaces: water (ground kind 1), grass (3), dirt (4), road (any other).
    std::uint8_t m_aucDetectedWater[4] = {0, 0, 0, 0};
    std::uint8_t m_aucDetectedDirt[4] = {0, 0, 0, 0};
    std::uint8_t m_aucSkid[4] = {0, 0, 0, 0};
    std::uint8_t m_aucGrass[4] = {0, 0, 0, 0};
    std::uint8_t m_aucRoad[4] = {0, 0, 0, 0};
    std::uint8_t m_ucTurboSparks = 0;
    std::uint8_t m_ucExteriorView = 1;
    std::uint8_t m_ucColorSetsEnabled = 1;
    std::uint8_t m_ucShadowsEnabled = 1;
    std::uint8_t m_ucDeferredUpdate = 1;
    std::uint8_t m_ucControlsDriveLights = 1;
    float m_fDamageLevel = 0.0f;
    float m_fTyreWidth = 3.0f;
    float m_fTyreRadius = 4.0f;

private:
    void ScanParticleFile(const VoskString& file, bool mustExist, const CVoskGameFrameContext& context,
                          const SVehicleWheelRecord& wheel, NiNode* placeholder, void* args);
    void CollectTextureEffectsAt(CVoskArray<NiPointer<NiTextureEffect>>& list, NiNode* node,
                                 std::uint32_t depth);
    void CollectGlowablesAt(NiNode* node, std::uint32_t depth);
    void CollectGraphicalWheelsAt(NiNode* node, bool flag, std::uint32_t depth);

    // What every draw of the car reads (its update state's per-draw steps),
    // kept together beside the public switches above and the wheels below:
    // a draw then reaches few of the object's cache lines.
    NiPointer<NiNode> m_spRoot;
    CVoskRCPtr<CVehicleLighting> m_spLighting;
    CVoskArray<CVoskRCPtr<CVoskGameObjectLightingProperty>> m_aLightingProperties;
    CVoskArray<NiPointer<NiTextureEffect>> m_aTextureEffects;
    CVoskRCPtr<CGraphicalDriver> m_spDriver;
    CVoskRCPtr<CAnimatableVehiclePartManager> m_spAnimatedParts;
    std::int32_t m_aiRequestedLights[VLS_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
    std::int32_t m_aiAppliedLights[VLS_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
    CVoskVehicleLODInfo m_kLODInfo;
    std::int32_t m_iShadowState = 0;
    std::vector<VoskColorSet> m_aColorSets;
    std::int32_t m_iCurrentColorSet = -1;
    VertexPaintSettings m_kVertexPaint;
    VehicleSFXAdapterList m_aAdapters;
    SGraphicalWheelSettings m_kWheelSettings;
    std::int32_t m_iRole = 0;
    VoskString m_sSettingsFileName;
    CVoskGameObjectWeak m_kOwner;
    std::vector<std::int32_t> m_aBuildSteps;
    std::uint32_t m_uiParticleFileScans = 0;
    void* m_pkCreateArgs = nullptr;
};
