// Fog state: fog on/off and its function in the flag word, the fog depth and
// the fog colour.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/scene/NiProperty.h"

// Packs the fog switch and function into the inherited flag word and keeps depth and colour as
// separate members. The accessors touch only their own bits or member and do no range checks, so
// callers must pass sensible values.
class NiFogProperty : public NiProperty {
public:
    NiDeclareTypeRecord

        enum FogFunction : unsigned int {
        FOG_Z_LINEAR = 0,
        FOG_RANGE_SQ = 1,
        FOG_VERTEX_ALPHA = 2,
        FOG_NUM_FUNCTIONS = 3,
    };

    // Flag-word layout.
    enum : unsigned int {
        FOG_MASK = 0x0002,
        // Bits 3 and 4: FOG_VERTEX_ALPHA (2) is stored as 0x0010.
        FOG_FUNC_MASK = 0x0018,
        FOG_FUNC_POS = 3,
    };

    NiFogProperty();
    ~NiFogProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (fog off).
    static NiFogProperty* GetDefault();

    unsigned int GetType() const override { return FOG; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    bool GetFog() const { return (m_usFlags & FOG_MASK) != 0; }
    // Takes a bit position, not a mask: bit 1 is FOG_MASK, 0x0002.
    void SetFog(bool on) { SetFlagBit16(on, 1); }
    unsigned int GetFogFunction() const { return (m_usFlags & FOG_FUNC_MASK) >> FOG_FUNC_POS; }
    void SetFogFunction(unsigned int function)
    {
        // The helper gets the mask moved down to bit 0 (0x0018 >> 3 = 3) and the position
        // separately.
        SetFlagField16(function, FOG_FUNC_MASK >> FOG_FUNC_POS, FOG_FUNC_POS);
    }
    float GetDepth() const { return m_fDepth; }
    void SetDepth(float depth) { m_fDepth = depth; }
    const NiColor& GetFogColor() const { return m_color; }
    void SetFogColor(const NiColor& color) { m_color = color; }

protected:
    float m_fDepth;
    NiColor m_color;
};
