// User data attached to named engine objects: plain byte blocks, texts (the
// game keeps node settings as ini text there) and per-vertex weights. Each
// object is one element of its owner's singly linked extra-data list.
#pragma once

#include "engine/core/NiObject.h"

class NiExtraData : public NiObject {
public:
    NiDeclareTypeRecord

    NiExtraData();
    ~NiExtraData() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    unsigned int GetSize() const { return m_uiSize; }
    const unsigned char* GetData() const { return m_pData; }
    // Replaces the data by a copy of size bytes (no data for size 0).
    void SetData(const void* data, unsigned int size);

    NiExtraData* GetNext() const { return m_spNext; }
    void SetNext(NiExtraData* next) { m_spNext = next; }

    // Copies this part's members into a new object of the caller's class.
    void CopyInto(NiExtraData* copy);

protected:
    unsigned int m_uiSize;
    // Owned bytes; only plain NiExtraData objects use them.
    unsigned char* m_pData;
    NiPointer<NiExtraData> m_spNext;
};

class NiStringExtraData : public NiExtraData {
public:
    NiDeclareTypeRecord

    NiStringExtraData();
    // Keeps a copy of the text; the size counts the bytes the text takes in a
    // scene file (its length and the 4-byte length word).
    explicit NiStringExtraData(const char* text);
    ~NiStringExtraData() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // The text, or null.
    const char* GetValue() const { return m_pString; }

protected:
    char* m_pString;
};

class NiVertWeightsExtraData : public NiExtraData {
public:
    NiDeclareTypeRecord

    NiVertWeightsExtraData();
    ~NiVertWeightsExtraData() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    unsigned short GetVertexCount() const { return m_usVertexCount; }
    const float* GetWeights() const { return m_pfWeights; }
    // Replaces the weights by a copy of count values.
    void SetWeights(unsigned short count, const float* weights);

protected:
    unsigned short m_usVertexCount;
    float* m_pfWeights;
};
