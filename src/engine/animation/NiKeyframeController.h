// Moves a scene object by keys: rotation, position and uniform scale from a
// shared keyframe data object written into the target's local transform.
// Sequences drive these controllers with priorities and forced updates.
#pragma once

#include "engine/animation/NiKeyData.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiTimeController.h"

// Aligned to a cache line: an update reads the base's timing and this class's
// hints, data and target, two lines instead of three.
class alignas(64) NiKeyframeController : public NiTimeController {
public:
    NiDeclareTypeRecord

    NiKeyframeController();
    ~NiKeyframeController() override;
    static NiObject* CreateObject() { return new NiKeyframeController; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    void UpdateAtTime(float time) override;
    // The base mapping, bound statically so the per-frame update inlines it.
    float MapTime(float time) final { return MapTimeInline(time); }
    bool AnimatesTransform() const override { return true; }
    NiTimeController* CreateRangeCopy(const NiControllerRange& range) override;
    void EnsureRangeKeys(const NiControllerRange& range) override;
    bool AcceptsTarget(NiObjectNET* target) const override;
    void SetTargetObject(NiObjectNET* target) override;

    NiKeyframeData* GetData() const { return m_spData; }
    // Installs the data, resets the hints and recomputes the key range.
    void SetData(NiKeyframeData* data);
    // Replaces the data's scale keys (creating data when there is none).
    void SetScaleKeys(NiFloatKey* keys, unsigned int count, NiKeyType type, bool recompute);
    // Key range over every array of the data that holds keys.
    void ComputeKeyTimeRange();

    int GetPriority() const { return m_iPriority; }
    void SetPriority(int priority) { m_iPriority = priority; }
    bool GetForceUpdate() const { return m_bForceUpdate; }
    // Runs the next update even when its time has not moved.
    void SetForceUpdate(bool force) { m_bForceUpdate = force; }

private:
    // The target as a scene object, looked up again whenever the target
    // pointer differs from the one it was found for (cleared, retargeted,
    // linked or copied).
    NiAVObject* GetTransformTarget()
    {
        if (m_pTarget != m_pkCastFrom) {
            m_pkCastFrom = m_pTarget;
            m_pkCastTarget = NiDynamicCast<NiAVObject>(m_pTarget);
        }
        return m_pkCastTarget;
    }

    unsigned int m_uiLastRotIdx = 0;
    unsigned int m_uiLastPosIdx = 0;
    unsigned int m_uiLastScaleIdx = 0;
    NiPointer<NiKeyframeData> m_spData;
    int m_iPriority = -1;
    bool m_bForceUpdate = false;
    NiObjectNET* m_pkCastFrom = nullptr;
    NiAVObject* m_pkCastTarget = nullptr;
};
