// Time controller on the root of an animated hierarchy that owns named
// sequences, binds them to the hierarchy, loads them from sequence files and
// each frame plays, blends or morphs them by their states, keeping the
// anchor's motion accumulated across loops.
#pragma once

#include "engine/animation/NiSequence.h"
#include "engine/core/NiTMap.h"
#include "engine/scene/NiTimeController.h"

class NiKeyframeManager : public NiTimeController {
public:
    NiDeclareTypeRecord

    NiKeyframeManager();
    ~NiKeyframeManager() override;
    static NiObject* CreateObject() { return new NiKeyframeManager; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void FixUpCopy() override;
    void FinishStreamLoad() override;
    void UpdateAtTime(float time) override;
    bool AnimatesTransform() const override { return true; }
    bool AcceptsTarget(NiObjectNET* target) const override;

    // False when the sequence has an owner already; with bind, a failed
    // binding returns false (the sequence stays owned).
    bool AddSequence(NiSequence* sequence, bool bind);
    NiSequence* GetSequence(const char* name) const;
    unsigned int GetSequenceCount() const { return m_kSequences.GetCount(); }
    void SetAccumulatedTransform(const NiMatrix3& rotate, const NiPoint3& translate);
    const NiMatrix3& GetAccumRotate() const { return m_kAccumRotate; }
    const NiPoint3& GetAccumTranslate() const { return m_kAccumTranslate; }
    float GetMorphWeight() const { return m_fMorphWeight; }

    // Starting states: each sets the fields the per-state updates read.
    // Plays the sequence with its time offset.
    void StartSequence(NiSequence* sequence, float offset);
    // Blends into a sequence (state BLEND_IN, BLEND_OUT or BLENDING) ending at
    // endTime; from the current pose when partner is null (the blend starts
    // at its first update), else from the partner starting at startTime.
    void StartBlend(NiSequence* sequence, unsigned int state, float endTime, NiSequence* partner = nullptr,
                    float startTime = 0.0f);
    // Morphs two sequences that list the same objects, with the partner's
    // weight.
    void StartMorph(NiSequence* sequence, NiSequence* partner, float weight);
    // Moves from one sequence to the partner between the two times,
    // matching their phases by "morph:" text keys.
    void StartMorphTransition(NiSequence* sequence, NiSequence* partner, float startTime, float endTime);

    // The manager's target as a scene object, or null.
    NiAVObject* GetTargetObject() const;

private:
    struct PendingSequence {
        char* m_pcName;
        unsigned int m_uiAnchorIndex;
        std::vector<char*> m_kObjectNames;
    };
    void FreePending();
    // Lays the keys of a bound sequence's controllers out in one block in
    // the order its update walks them.
    void PackKeys(NiSequence* sequence);
    // A sequence leaving the map (replaced under its name): it forgets this
    // manager and no sequence here keeps it as its partner.
    void Release(NiSequence* old);

    NiTStringMap<NiPointer<NiSequence>> m_kSequences;
    NiMatrix3 m_kAccumRotate;
    NiPoint3 m_kAccumTranslate;
    float m_fMorphWeight = 0.0f;
    // Inline entries of an older file between reading and linking.
    std::vector<PendingSequence> m_kPending;
    unsigned int m_uiInlineLinks = 0;
};
