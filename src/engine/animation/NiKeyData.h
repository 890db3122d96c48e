// Key data objects that controllers share: float, position and colour
// tracks, keyframe data (rotation, position, scale), morph targets with their
// weight tracks, and texture-coordinate tracks. Copying a data object shares
// it; every load recomputes the keys' derived values.
#pragma once

#include "engine/animation/NiAnimKey.h"
#include "engine/core/NiObject.h"

// One key array with its count and key type; an empty group has a null
// array and type 0.
struct NiKeyGroup {
    unsigned int m_uiNumKeys = 0;
    // The keys' size as the array carries it, kept here so that sampling
    // finds key i without first reading key 0.
    std::uint32_t m_uiKeySize = 0;
    NiAnimKey* m_pkKeys = nullptr;
    NiKeyType m_eKeyType = KEYTYPE_NONE;

    // Frees the array with its type's routine and empties the group.
    void Free(NiKeyContent content);
    // Stores the triple as given when the array holds keys, else empties the
    // group; the previous array is not freed.
    void Install(NiAnimKey* keys, unsigned int count, NiKeyType type);
    // Replaces the group by the next group record of a scene file: a count
    // of 0 keeps the group as it is.
    void Read(NiStream& stream, NiKeyContent content, bool computeDerived);
    void Write(NiStream& stream, NiKeyContent content) const;
    bool SameShape(const NiKeyGroup& other) const
    {
        return m_uiNumKeys == other.m_uiNumKeys && m_eKeyType == other.m_eKeyType;
    }
    bool SameKeys(const NiKeyGroup& other, NiKeyContent content) const;
    // First and last key times; false without keys.
    bool GetTimeRange(float& first, float& last) const;
    void EnsureRangeKeys(NiKeyContent content, const NiAnimKey::Range& range);
};

// Shared part of the data classes holding one group of one content; each
// class's type record names NiObject as its base.
class NiSingleKeyData : public NiObject {
public:
    ~NiSingleKeyData() override;

    NiObject* CreateCopy() override { return this; }
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    unsigned int GetNumKeys() const { return m_kKeys.m_uiNumKeys; }
    NiKeyType GetKeyType() const { return m_kKeys.m_eKeyType; }
    NiKeyGroup& GetGroup() { return m_kKeys; }
    // Frees the current keys and installs the new ones.
    void ReplaceAnimKeys(NiAnimKey* keys, unsigned int count, NiKeyType type);

protected:
    explicit NiSingleKeyData(NiKeyContent content) : m_eContent(content) {}

    NiKeyGroup m_kKeys;
    NiKeyContent m_eContent;
};

class NiFloatData : public NiSingleKeyData {
public:
    NiDeclareTypeRecord

    NiFloatData()
        : NiSingleKeyData(KEY_FLOAT)
    {
    }
    static NiObject* CreateObject() { return new NiFloatData; }

    NiFloatKey* GetAnim(unsigned int& count, NiKeyType& type) const
    {
        count = m_kKeys.m_uiNumKeys;
        type = m_kKeys.m_eKeyType;
        return static_cast<NiFloatKey*>(m_kKeys.m_pkKeys);
    }
    void ReplaceAnim(NiFloatKey* keys, unsigned int count, NiKeyType type)
    {
        ReplaceAnimKeys(keys, count, type);
    }
};

class NiPosData : public NiSingleKeyData {
public:
    NiDeclareTypeRecord

    NiPosData()
        : NiSingleKeyData(KEY_POS)
    {
    }
    static NiObject* CreateObject() { return new NiPosData; }

    NiPosKey* GetAnim(unsigned int& count, NiKeyType& type) const
    {
        count = m_kKeys.m_uiNumKeys;
        type = m_kKeys.m_eKeyType;
        return static_cast<NiPosKey*>(m_kKeys.m_pkKeys);
    }
    void ReplaceAnim(NiPosKey* keys, unsigned int count, NiKeyType type)
    {
        ReplaceAnimKeys(keys, count, type);
    }
};

class NiColorData : public NiSingleKeyData {
public:
    NiDeclareTypeRecord

    NiColorData()
        : NiSingleKeyData(KEY_COLOR)
    {
    }
    static NiObject* CreateObject() { return new NiColorData; }

    NiColorKey* GetAnim(unsigned int& count, NiKeyType& type) const
    {
        count = m_kKeys.m_uiNumKeys;
        type = m_kKeys.m_eKeyType;
        return static_cast<NiColorKey*>(m_kKeys.m_pkKeys);
    }
    void ReplaceAnim(NiColorKey* keys, unsigned int count, NiKeyType type)
    {
        ReplaceAnimKeys(keys, count, type);
    }
};

class NiKeyframeData : public NiObject {
public:
    NiDeclareTypeRecord

    NiKeyframeData() = default;
    ~NiKeyframeData() override;
    static NiObject* CreateObject() { return new NiKeyframeData; }

    NiObject* CreateCopy() override { return this; }
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    NiRotKey* GetRotKeys(unsigned int& count, NiKeyType& type) const
    {
        count = m_kRot.m_uiNumKeys;
        type = m_kRot.m_eKeyType;
        return static_cast<NiRotKey*>(m_kRot.m_pkKeys);
    }
    NiPosKey* GetPosKeys(unsigned int& count, NiKeyType& type) const
    {
        count = m_kPos.m_uiNumKeys;
        type = m_kPos.m_eKeyType;
        return static_cast<NiPosKey*>(m_kPos.m_pkKeys);
    }
    NiFloatKey* GetScaleKeys(unsigned int& count, NiKeyType& type) const
    {
        count = m_kScale.m_uiNumKeys;
        type = m_kScale.m_eKeyType;
        return static_cast<NiFloatKey*>(m_kScale.m_pkKeys);
    }
    // The groups as they stand, for per-frame sampling.
    const NiKeyGroup& GetRotGroup() const { return m_kRot; }
    const NiKeyGroup& GetPosGroup() const { return m_kPos; }
    const NiKeyGroup& GetScaleGroup() const { return m_kScale; }
    unsigned int GetNumRotKeys() const { return m_kRot.m_uiNumKeys; }
    unsigned int GetNumPosKeys() const { return m_kPos.m_uiNumKeys; }
    unsigned int GetNumScaleKeys() const { return m_kScale.m_uiNumKeys; }

    // Free the current array and install the new one (null or 0: empty).
    void ReplaceRotKeys(NiRotKey* keys, unsigned int count, NiKeyType type);
    void ReplacePosKeys(NiPosKey* keys, unsigned int count, NiKeyType type);
    void ReplaceScaleKeys(NiFloatKey* keys, unsigned int count, NiKeyType type);
    // Frees a rotation array (an Euler array with its axes).
    static void FreeRotKeys(NiRotKey* keys, unsigned int count, NiKeyType type);

    void EnsureRangeKeys(const NiAnimKey::Range& range);

    // Lays the key arrays of these data objects out in one block in the
    // order given (rotation, position, scale of each), the order an update
    // walks them. The keys keep their values; arrays already in a shared
    // block and Euler rotation keys stay where they are. Pointers to the old
    // arrays are no longer valid afterwards.
    static void PackKeys(NiKeyframeData* const* data, unsigned int count);

private:
    NiKeyGroup m_kRot;
    NiKeyGroup m_kPos;
    NiKeyGroup m_kScale;
};

class NiMorphData : public NiObject {
public:
    NiDeclareTypeRecord

        // One morph target: its vertices and its weight track (the hint belongs
        // to the data; the morpher evaluates the weight with it).
        struct MorphTarget {
        NiPoint3* m_aVerts = nullptr;
        unsigned int m_uiNumKeys = 0;
        NiKeyType m_eType = KEYTYPE_NONE;
        NiFloatKey* m_aKeys = nullptr;
        unsigned int m_uiLastIdx = 0;
    };

    NiMorphData() = default;
    ~NiMorphData() override;
    static NiObject* CreateObject() { return new NiMorphData; }

    NiObject* CreateCopy() override { return this; }
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    unsigned int GetNumTargets() const { return m_uiNumTargets; }
    unsigned int GetNumVertsPerTarget() const { return m_uiNumVertsPerTarget; }
    MorphTarget* GetTarget(unsigned int i) const { return i < m_uiNumTargets ? &m_pkTargets[i] : nullptr; }
    bool GetRelativeTargets() const { return m_bRelativeTargets; }
    void SetRelativeTargets(bool relative) { m_bRelativeTargets = relative; }
    // Replaces every target by count empty targets of vertsPerTarget zero
    // vertices each.
    void SetTargets(unsigned int count, unsigned int vertsPerTarget);
    // Frees a target's keys and installs the new ones; its hint becomes 0.
    void ReplaceTargetKeys(unsigned int i, NiFloatKey* keys, unsigned int count, NiKeyType type);

    void EnsureRangeKeys(const NiAnimKey::Range& range);

private:
    void FreeTargets();

    unsigned int m_uiNumTargets = 0;
    unsigned int m_uiNumVertsPerTarget = 0;
    MorphTarget* m_pkTargets = nullptr;
    bool m_bRelativeTargets = false;
};

class NiUVData : public NiObject {
public:
    NiDeclareTypeRecord

        // Track order in the record: U offset, V offset, U tiling, V tiling.
        enum : unsigned int {
        U_OFFSET = 0,
        V_OFFSET = 1,
        U_TILING = 2,
        V_TILING = 3,
        TRACK_COUNT = 4
    };

    NiUVData();
    ~NiUVData() override;
    static NiObject* CreateObject() { return new NiUVData; }

    NiObject* CreateCopy() override { return this; }
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    NiFloatKey* GetAnim(unsigned int track, unsigned int& count, NiKeyType& type) const
    {
        count = m_akTracks[track].m_uiNumKeys;
        type = m_akTracks[track].m_eKeyType;
        return static_cast<NiFloatKey*>(m_akTracks[track].m_pkKeys);
    }
    void ReplaceAnim(unsigned int track, NiFloatKey* keys, unsigned int count, NiKeyType type);
    const NiKeyGroup& GetGroup(unsigned int track) const { return m_akTracks[track]; }

    // The values the texture-coordinate controller applied last, by track.
    float GetLastApplied(unsigned int track) const { return m_afLastApplied[track]; }
    void SetLastApplied(unsigned int track, float value) { m_afLastApplied[track] = value; }
    // Offsets 0 and tilings 1.
    void ResetLastApplied();

    void EnsureRangeKeys(const NiAnimKey::Range& range);

private:
    NiKeyGroup m_akTracks[TRACK_COUNT];
    float m_afLastApplied[TRACK_COUNT];
};
