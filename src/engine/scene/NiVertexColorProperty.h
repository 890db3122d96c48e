// Per-vertex colour use in lighting: which material colour the vertex
// colours replace, and which lighting terms apply.
#pragma once

#include "engine/scene/NiProperty.h"

class NiVertexColorProperty : public NiProperty {
public:
    NiDeclareTypeRecord

        enum SourceVertexMode : unsigned int {
        SOURCE_IGNORE = 0,
        SOURCE_EMISSIVE = 1,
        SOURCE_AMB_DIFF = 2,
        SOURCE_NUM_MODES = 3,
    };

    enum LightingMode : unsigned int {
        LIGHTING_E = 0,
        LIGHTING_E_A_D = 1,
        LIGHTING_NUM_MODES = 2,
    };

    NiVertexColorProperty();
    ~NiVertexColorProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (vertex colours ignored, full lighting).
    static NiVertexColorProperty* GetDefault();

    unsigned int GetType() const override { return VERTEX_COLOR; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    unsigned int GetSourceMode() const { return m_eSource; }
    void SetSourceMode(unsigned int mode) { m_eSource = mode; }
    unsigned int GetLightingMode() const { return m_eLighting; }
    void SetLightingMode(unsigned int mode) { m_eLighting = mode; }

protected:
    unsigned int m_eSource;
    unsigned int m_eLighting;
};
