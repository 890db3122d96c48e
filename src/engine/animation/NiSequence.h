// A named, reusable animation of an object hierarchy: object names with one
// keyframe controller each, text keys and an anchor whose motion can be
// accumulated from loop to loop. A keyframe manager owns sequences, binds
// them to its hierarchy by names and plays, blends and morphs them.
#pragma once

#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiTArray.h"
#include "engine/scene/NiWeakLink.h"

#include <vector>

class NiAVObject;
class NiKeyframeController;
class NiKeyframeManager;

class NiSequence : public NiObject {
public:
    NiDeclareTypeRecord

        enum State : unsigned int {
        INACTIVE = 0,
        PLAYING = 1,
        BLEND_IN = 2,
        BLEND_OUT = 3,
        BLEND_SOURCE = 4,
        BLENDING = 5,
        MORPH_TRANSITION = 6,
        MORPHING = 8,
    };

    // A local transform kept by a pose snapshot, with the controller whose
    // target it belongs to. Only the pose is kept, never the object: a blend
    // writes through the controller's live target, which reads null once the
    // object is gone or the controller unbound.
    struct SavedTransform {
        NiPointer<NiKeyframeController> m_spController;
        NiMatrix3 m_kRotate;
        NiPoint3 m_kTranslate;
        float m_fScale;
    };

    explicit NiSequence(const char* name = nullptr, unsigned int size = 12, unsigned int growBy = 12);
    ~NiSequence() override;
    static NiObject* CreateObject() { return new NiSequence; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;

    // Loads sequence index of a sequence file (current or older format);
    // null when the file, the index or the object's class is wrong.
    static NiPointer<NiSequence> LoadFromFile(const char* fileName, unsigned int index, const char* newName);

    const char* GetName() const { return m_pcName; }
    void SetName(const char* name);
    const char* GetFileName() const { return m_pcFilename; }
    void SetFileName(const char* name);
    unsigned int GetFileIndex() const { return m_uiFileIndex; }
    void SetFileIndex(unsigned int index) { m_uiFileIndex = index; }

    // Appends object name i and its controller (either may be null).
    void AddObject(const char* name, NiKeyframeController* controller);
    unsigned int GetObjectCount() const { return m_kObjectNames.GetSize(); }
    const char* GetObjectName(unsigned int i) const { return m_kObjectNames.GetAt(i); }
    NiKeyframeController* GetController(unsigned int i) const;
    // The object bound to name i; not counted: it lives in the hierarchy the
    // sequence was bound to, which must be bound again after it changes.
    // Null once the object is gone.
    NiAVObject* GetObject(unsigned int i) const
    {
        return i < m_kObjects.size() ? m_kObjects[i].Get() : nullptr;
    }
    NiTextKeyExtraData* GetTextKeys() const { return m_spTextKeys; }
    void SetTextKeys(NiTextKeyExtraData* keys) { m_spTextKeys = keys; }
    unsigned int GetAnchorIndex() const { return m_uiAnchorIndex; }
    void SetAnchorIndex(unsigned int index) { m_uiAnchorIndex = index; }
    NiKeyframeManager* GetOwner() const { return m_pkOwner; }
    void SetOwner(NiKeyframeManager* owner) { m_pkOwner = owner; }

    unsigned int GetState() const { return m_eState; }
    NiSequence* GetPartner() const { return m_pkPartner; }
    float GetOffset() const { return m_fOffset; }
    void SetOffset(float offset) { m_fOffset = offset; }
    float GetTransitionTime() const { return m_fTransitionTime; }
    bool GetAccumulateRoot() const { return m_bAccumulateRoot; }
    void SetAccumulateRoot(bool accumulate) { m_bAccumulateRoot = accumulate; }
    void ResetRoot() { m_bResetRoot = true; }
    const NiMatrix3& GetLoopRotate() const { return m_kLoopRotate; }
    const NiPoint3& GetLoopTranslate() const { return m_kLoopTranslate; }

    // Binds names from index i on in depth-first pre-order below object;
    // true when every name found its object.
    bool BindToScene(NiAVObject* object, unsigned int& index);
    void ComputeLoopTransform();
    bool Deactivate(bool keepRoot);

    bool UpdateController(float time, unsigned int i);
    void UpdateControllers(float time);
    void SaveTransforms();
    void SampleDestination(float time);
    void BlendTransforms(float fraction);
    void UpdateBlend(float time);
    void ReblendFromSource(float time, NiSequence* partner, float partnerTime);
    void UpdateMorph(float time, float partnerTime, float weight);
    float FindMorphTime(NiSequence* source, float sourceTime);
    void UpdateMorphTransition(float time);

private:
    friend class NiKeyframeManager;

    // Samples controller i at the time into the snapshot list, with the
    // accumulated root handed over around the anchor.
    void SampleInto(unsigned int i, float time, std::vector<SavedTransform>& list);
    // Appends the current pose of the controller's live target.
    void AppendCurrent(NiKeyframeController* controller, std::vector<SavedTransform>& list) const;
    // Key-time span of the anchor controller.
    float AnchorSpan() const;
    void SaveRootFromOwner();
    void RestoreRootToOwner() const;

    char* m_pcName = nullptr;
    char* m_pcFilename = nullptr;
    unsigned int m_uiFileIndex = 0;
    NiTArray<char*> m_kObjectNames;
    NiTArray<NiPointer<NiKeyframeController>> m_kControllers;
    // Weak links into the bound hierarchy, which owns the objects.
    std::vector<NiWeakLink> m_kObjects;
    std::vector<SavedTransform> m_kSavedTransforms;
    NiPointer<NiTextKeyExtraData> m_spTextKeys;
    unsigned int m_uiAnchorIndex = 0;
    NiKeyframeManager* m_pkOwner = nullptr; // the manager that holds this one
    unsigned int m_eState = INACTIVE;
    float m_fTransitionTime = 0.0f;
    NiSequence* m_pkPartner = nullptr; // a sequence of the same manager
    float m_fOffset = 0.0f;
    bool m_bAccumulateRoot = false;
    bool m_bResetRoot = false;
    float m_fLastAnchorTime;
    bool m_bStartBlend = false;
    bool m_bReblend = false;
    NiMatrix3 m_kLoopRotate;
    NiPoint3 m_kLoopTranslate;
    NiMatrix3 m_kSavedRootRotate;
    NiPoint3 m_kSavedRootTranslate;
};

// Root of the sequence files of older versions: its name is the sequence's,
// its extra data holds the text keys and the object names, its controller
// chain the keyframe controllers.
class NiSequenceStreamHelper : public NiObjectNET {
public:
    NiDeclareTypeRecord

        static NiObject*
        CreateObject()
    {
        return new NiSequenceStreamHelper;
    }
    NiObject* CreateCopy() override;
};
