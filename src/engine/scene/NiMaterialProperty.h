// Surface material: ambient, diffuse, specular and emissive colours,
// shininess and opacity. Each material has a process-unique index under which
// renderers cache their device copy, and a revision that every setter raises
// so that a renderer can tell its copy is stale.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/scene/NiProperty.h"

class NiMaterialProperty : public NiProperty {
public:
    NiDeclareTypeRecord

    NiMaterialProperty();
    // Tells every renderer to drop its device copy first.
    ~NiMaterialProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (grey, shininess 4, opaque).
    static NiMaterialProperty* GetDefault();

    unsigned int GetType() const override { return MATERIAL; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    const NiColor& GetAmbientColor() const { return m_amb; }
    void SetAmbientColor(const NiColor& color)
    {
        m_amb = color;
        ++m_uiRevisionID;
    }
    const NiColor& GetDiffuseColor() const { return m_diff; }
    void SetDiffuseColor(const NiColor& color)
    {
        m_diff = color;
        ++m_uiRevisionID;
    }
    const NiColor& GetSpecularColor() const { return m_spec; }
    void SetSpecularColor(const NiColor& color)
    {
        m_spec = color;
        ++m_uiRevisionID;
    }
    const NiColor& GetEmittance() const { return m_emit; }
    void SetEmittance(const NiColor& color)
    {
        m_emit = color;
        ++m_uiRevisionID;
    }
    float GetShineness() const { return m_fShine; }
    void SetShineness(float shine)
    {
        m_fShine = shine;
        ++m_uiRevisionID;
    }
    float GetAlpha() const { return m_fAlpha; }
    void SetAlpha(float alpha)
    {
        m_fAlpha = alpha;
        ++m_uiRevisionID;
    }

    // The renderer's cache key, unique among the materials of the process.
    unsigned int GetIndex() const { return m_uiMaterialIndex; }
    // 1 at construction, raised by every setter.
    unsigned int GetRevisionID() const { return m_uiRevisionID; }
    // A word kept for the renderer; the material does not interpret it.
    unsigned int GetRendererData() const { return m_uiRendererData; }
    void SetRendererData(unsigned int data) { m_uiRendererData = data; }

protected:
    unsigned int m_uiMaterialIndex;
    NiColor m_amb;
    NiColor m_diff;
    NiColor m_spec;
    NiColor m_emit;
    float m_fShine;
    float m_fAlpha;
    unsigned int m_uiRevisionID;
    unsigned int m_uiRendererData;

    // The index of the next material constructed.
    static unsigned int ms_uiNextIndex;
};
