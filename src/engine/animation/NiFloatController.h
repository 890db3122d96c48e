// Controllers driven by float or colour keys: the float-keyed base with its
// data link and scene-file record, the alpha fade of a material, and the
// material colour driven by position keys read as red, green and blue.
#pragma once

#include "engine/animation/NiKeyData.h"
#include "engine/scene/NiTimeController.h"

class NiMaterialProperty;

class NiFloatController : public NiTimeController {
public:
    NiDeclareTypeRecord

        ~NiFloatController() override;

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void EnsureRangeKeys(const NiControllerRange& range) override;

    NiFloatData* GetFloatData() const { return m_spData; }
    // Installs the data; the hint starts again at 0.
    void SetFloatData(NiFloatData* data);

protected:
    NiFloatController() = default;
    // The float value at the mapped time; false without keys.
    bool InterpolateValue(float& value);

    unsigned int m_uiLastIdx = 0;
    NiPointer<NiFloatData> m_spData;
};

class NiAlphaController : public NiFloatController {
public:
    NiDeclareTypeRecord

    NiAlphaController() = default;
    static NiObject* CreateObject() { return new NiAlphaController; }

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void UpdateAtTime(float time) override;
    bool AcceptsTarget(NiObjectNET* target) const override;
};

class NiMaterialColorController : public NiTimeController {
public:
    NiDeclareTypeRecord

        // Colour selected by class bits 4-6.
        enum Field : unsigned int {
        AMBIENT = 0,
        DIFFUSE = 1,
        SPECULAR = 2,
        EMISSIVE = 3
    };

    NiMaterialColorController();
    ~NiMaterialColorController() override;
    static NiObject* CreateObject() { return new NiMaterialColorController; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void UpdateAtTime(float time) override;
    void EnsureRangeKeys(const NiControllerRange& range) override;
    bool AcceptsTarget(NiObjectNET* target) const override;

    unsigned int GetField() const { return (m_usFlags >> 4) & 7u; }
    void SetField(unsigned int field)
    {
        m_usFlags = static_cast<std::uint16_t>((m_usFlags & ~0x70u) | ((field & 7u) << 4));
    }
    NiPosData* GetPosData() const { return m_spData; }
    void SetPosData(NiPosData* data);

private:
    unsigned int m_uiLastIdx = 0;
    NiPointer<NiPosData> m_spData;
};
