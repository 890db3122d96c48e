// Time-stamped text labels of an animation, attached as extra data. Keys stay
// in the order stored; sequences match phases through "morph:" keys.
#pragma once

#include "engine/core/NiExtraData.h"

class NiTextKeyExtraData : public NiExtraData {
public:
    NiDeclareTypeRecord

        struct Key {
        float m_fTime;
        char* m_pcText; // owned; null for no text
    };

    NiTextKeyExtraData() = default;
    ~NiTextKeyExtraData() override;

    static NiObject* CreateObject() { return new NiTextKeyExtraData; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    unsigned int GetNumKeys() const { return m_uiNumKeys; }
    const Key* GetKeys() const { return m_pkKeys; }
    // Replaces the keys by copies of count (time, text) pairs.
    void SetKeys(const Key* keys, unsigned int count);

private:
    void FreeKeys();

    unsigned int m_uiNumKeys = 0;
    Key* m_pkKeys = nullptr;
};
