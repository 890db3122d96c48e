// Lights: the dimmer and colours shared by every light, and the ambient,
// directional, point and spot lights. Directional and spot lights keep their
// world direction (the local x axis in world space) up to date.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/scene/NiDynamicEffect.h"

class NiLight : public NiDynamicEffect {
public:
    NiDeclareTypeRecord

        // Every renderer drops what it keeps for the light; then the light
        // leaves its affected nodes and the effect states below them.
        ~NiLight() override;

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    float GetDimmer() const { return m_fDimmer; }
    void SetDimmer(float dimmer) { SetValue(m_fDimmer, dimmer); }
    const NiColor& GetAmbientColor() const { return m_kAmb; }
    void SetAmbientColor(const NiColor& color) { SetValue(m_kAmb, color); }
    const NiColor& GetDiffuseColor() const { return m_kDiff; }
    void SetDiffuseColor(const NiColor& color) { SetValue(m_kDiff, color); }
    const NiColor& GetSpecularColor() const { return m_kSpec; }
    void SetSpecularColor(const NiColor& color) { SetValue(m_kSpec, color); }
    std::uint32_t GetLightRendererWord() const { return m_uiLightRendererWord; }
    void SetLightRendererWord(std::uint32_t word) { m_uiLightRendererWord = word; }

protected:
    explicit NiLight(EffectType type);

    void CopyInto(NiLight* copy);
    // Sets a value the renderer copies to the device; a new revision tells it
    // its copy is stale.
    template <class T>
    void SetValue(T& field, const T& value)
    {
        field = value;
        ++m_uiRevisionID;
    }

    float m_fDimmer;
    NiColor m_kAmb;
    NiColor m_kDiff;
    NiColor m_kSpec;
    std::uint32_t m_uiLightRendererWord; // the renderer's; never copied
};

class NiAmbientLight : public NiLight {
public:
    NiDeclareTypeRecord

    NiAmbientLight();
    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
};

class NiDirectionalLight : public NiLight {
public:
    NiDeclareTypeRecord

    NiDirectionalLight();
    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void UpdateWorldTransform() override;

    const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }

protected:
    NiPoint3 m_kWorldDir;
};

class NiPointLight : public NiLight {
public:
    NiDeclareTypeRecord

    NiPointLight();
    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void UpdateWorldTransform() override;

    // Constant, linear and quadratic attenuation.
    float GetConstantAttenuation() const { return m_fAtten0; }
    void SetConstantAttenuation(float value) { SetValue(m_fAtten0, value); }
    float GetLinearAttenuation() const { return m_fAtten1; }
    void SetLinearAttenuation(float value) { SetValue(m_fAtten1, value); }
    float GetQuadraticAttenuation() const { return m_fAtten2; }
    void SetQuadraticAttenuation(float value) { SetValue(m_fAtten2, value); }

protected:
    explicit NiPointLight(EffectType type);

    void CopyInto(NiPointLight* copy);

    float m_fAtten0;
    float m_fAtten1;
    float m_fAtten2;
};

class NiSpotLight : public NiPointLight {
public:
    NiDeclareTypeRecord

    NiSpotLight();
    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void UpdateWorldTransform() override;

    const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }
    float GetSpotAngle() const { return m_fSpotAngle; }
    void SetSpotAngle(float angle) { SetValue(m_fSpotAngle, angle); }
    float GetSpotExponent() const { return m_fSpotExponent; }
    void SetSpotExponent(float exponent) { SetValue(m_fSpotExponent, exponent); }

protected:
    NiPoint3 m_kWorldDir;
    float m_fSpotAngle;
    float m_fSpotExponent;
};
