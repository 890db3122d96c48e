// How much of a car is worth updating and drawing: every car owns an update
// state that turns the distance to the camera that draws it into a detail
// level from 1 (far) to 5 (near), hides small model parts far away and lets
// the concrete states switch the costly per-frame work by level. The
// thresholds come from one settings file shared by every car.
#pragma once

#include "engine/scene/NiNode.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"

#include <cstdint>
#include <vector>

class CVehicleBase;
class CVoskIniFile;
class NiCamera;

// The level words of the settings file.
enum VehicleDetailLevel : std::int32_t {
    VDL_ALWAYS = 0,
    VDL_MIN = 1,
    VDL_LOW = 2,
    VDL_MEDIUM = 3,
    VDL_HIGH = 4,
    VDL_MAX = 5,
};

// "UpdateStateSettings.ini": the four distance bands and the level at which
// each feature switches on. One instance for the program, read once; keys
// it lacks take their defaults in memory (reported once).
class CVehicleUpdateStateSettings : public CVoskRC {
public:
    CVehicleUpdateStateSettings();
    // Reads "UpdateStateSettings.ini" of kind "vehicle" and writes it back.
    explicit CVehicleUpdateStateSettings(const CVoskGameFrameContext& context);
    ~CVehicleUpdateStateSettings() override;

    // Fills the fields from the file, adding missing keys (null: defaults).
    void Read(CVoskIniFile* file);

    // The program's settings, made on first use.
    static CVehicleUpdateStateSettings* Ensure(const CVoskGameFrameContext& context);
    // Null before the first car.
    static CVehicleUpdateStateSettings* Get();
    // Replaces the program's settings (null drops them; the next car reads
    // the file again).
    static void Set(CVehicleUpdateStateSettings* settings);

    // "min" 1 .. "max" 5 in any letter case; any other word 0 (always on).
    static std::int32_t ParseLevel(const char* word);
    static const char* LevelWord(std::int32_t level);

    float m_fLowDistance = 125.0f;
    float m_fMediumDistance = 300.0f;
    float m_fHighDistance = 450.0f;
    float m_fMaxDistance = 600.0f;
    std::int32_t m_iLightingLevel = VDL_MEDIUM;
    std::int32_t m_iNewSkidMarksLevel = VDL_MEDIUM;
    std::int32_t m_iExistingSkidMarksLevel = VDL_MEDIUM;
    std::int32_t m_iShadowLevel = VDL_LOW;
    std::int32_t m_iEffectsLevel = VDL_LOW;
    std::int32_t m_iDriverLevel = VDL_LOW;
    std::int32_t m_iLightStatesLevel = VDL_MEDIUM;
    std::int32_t m_iWheelUpdateLevel = VDL_LOW;
    std::int32_t m_iDriverAnimationLevel = VDL_LOW;
    // 0: the level follows the distance.
    std::int32_t m_iFixedDetail = VDL_ALWAYS;
};

class CVehicleUpdateStateBase : public CVoskRC {
public:
    // Named model parts shown only from a minimum level on.
    class CNodeCulling : public CVoskRC {
    public:
        CNodeCulling(const char* partName, std::int32_t minLevel);
        ~CNodeCulling() override;

        CVoskArray<NiPointer<NiAVObject>> m_aNodes;
        std::int32_t m_iMinLevel;
        VoskString m_sPartName;
    };

    CVehicleUpdateStateBase(CVehicleBase* vehicle, const CVoskGameFrameContext& context);
    ~CVehicleUpdateStateBase() override;

    // Per-draw work for the camera; the answer is whether to draw.
    virtual bool UpdateVisible(NiAVObject* node, NiCamera* camera) = 0;
    // Per-frame work; false while the car cannot go on yet.
    virtual bool UpdateFrame(const CVoskGameFrameContext& context) = 0;
    // Switches the work for a new level, or for a new fraction in the same one.
    virtual void ApplyLevel() = 0;
    virtual void ApplyFraction() = 0;
    // The level for the camera; the fraction is the position inside the
    // band (1 at its near edge, 0 at its far edge).
    virtual std::int32_t ComputeLevel(NiCamera* camera, float& fraction);

    // The visibility callback: false before the car's first update;
    // otherwise evaluates the level (once per update and camera) and runs
    // the per-draw work.
    bool OnVisible(NiAVObject* node, NiCamera* camera) { return OnVisibleOf(*this, node, camera); }
    // Re-evaluates the level for the camera when the time or the camera
    // differs from the last evaluation (no per-draw work).
    void Evaluate(NiCamera* camera) { EvaluateOf(*this, camera); }
    // Stores the frame's time and delta, then runs UpdateFrame.
    bool Update(const CVoskGameFrameContext& context);
    // Stores the time and delta only.
    void SetFrame(float time, float delta)
    {
        m_fTime = time;
        m_fDelta = delta;
    }

    // Shows or hides the culled parts for the level; the first call finds
    // them under the root.
    void ApplyCulling(std::int32_t level, NiNode* root);
    void CollectCulledNodes(NiNode* node);
    void AddCulling(CNodeCulling* entry);

    std::int32_t GetLevel() const { return m_iLevel; }
    float GetFraction() const { return m_fFraction; }
    float GetTime() const { return m_fTime; }
    float GetDelta() const { return m_fDelta; }
    std::uint32_t GetCullingCount() const { return m_aCulling.GetSize(); }
    CNodeCulling* GetCulling(std::uint32_t i) const
    {
        return i < m_aCulling.GetSize() ? m_aCulling[i].Get() : nullptr;
    }
    CVehicleBase* GetVehicle() const { return m_pkVehicle; }
    // The update record of the last update (time, delta, application, level).
    CVoskGameFrameContext MakeContext() const;
    CVehicleUpdateStateSettings* GetSettings() const { return m_spSettings.Get(); }

protected:
    // The world position the distance is measured from.
    NiPoint3 GetVehiclePosition() const;

    // The evaluation and the visibility callback written once for every
    // kind of state: a final state passes itself so that its own steps are
    // called directly (they run for every car on every draw).
    template <class TState>
    static void EvaluateOf(TState& state, NiCamera* camera)
    {
        if (state.m_fLastEvaluationTime == state.m_fTime && camera == state.m_pkLastCamera)
            return;
        float fraction = 1.0f;
        const std::int32_t level = state.ComputeLevel(camera, fraction);
        if (level == state.m_iLevel) {
            if (fraction != state.m_fFraction) {
                state.m_fFraction = fraction;
                state.ApplyFraction();
            }
            return;
        }
        state.m_iLevel = level;
        state.m_fFraction = fraction;
        state.ApplyCulling(level);
        state.ApplyLevel();
    }
    template <class TState>
    static bool OnVisibleOf(TState& state, NiAVObject* node, NiCamera* camera)
    {
        if (state.m_fTime == -1.0f)
            return false;
        EvaluateOf(state, camera);
        const bool draw = state.UpdateVisible(node, camera);
        state.m_pkLastCamera = camera;
        state.m_fLastEvaluationTime = state.m_fTime;
        return draw;
    }
    // Shows or hides the culled parts for a new level; the first call finds
    // them under the car's node.
    void ApplyCulling(std::int32_t level);

    CVoskArray<CVoskRCPtr<CNodeCulling>> m_aCulling;
    // The parts found, flat (the entries hold them), so that a level change
    // walks one array; highest minimum level first.
    struct SCulledNode {
        NiAVObject* m_pkNode;
        std::int32_t m_iMinLevel;
    };
    std::vector<SCulledNode> m_aCulledNodes;
    // How many of them are hidden at each level from 0 to the highest.
    std::size_t m_auiCulledAbove[VDL_MAX + 1] = {};
    std::size_t CountCulledAbove(std::int32_t level) const
    {
        return level >= 0 && level <= VDL_MAX ? m_auiCulledAbove[level] : CountCulledAboveSlow(level);
    }
    std::size_t CountCulledAboveSlow(std::int32_t level) const;
    // Finds the parts under the root, once.
    void ScanCulledNodes(NiNode* root);
    void SetCulledFlags(std::int32_t level);
    bool m_bCullingScanned = false;
    // The first application writes every part's flag.
    bool m_bCullingApplied = false;
    std::int32_t m_iCullingLevel = 0;
    NiPointer<NiNode> m_spCullingRoot;
    std::int32_t m_iLevel = 0;
    float m_fFraction = 1.0f;
    float m_fTime = -1.0f;
    float m_fDelta = 0.0f;
    float m_fLastEvaluationTime = -1.0f;
    // Compared only, never followed.
    const NiCamera* m_pkLastCamera = nullptr;
    // The owning car (it holds the state).
    CVehicleBase* m_pkVehicle;
    CApplication* m_pkApplication = nullptr;
    CVoskRCPtr<CVehicleUpdateStateSettings> m_spSettings;
};
