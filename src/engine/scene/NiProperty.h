// Base of the render-state properties (blending, fog, material, texturing and
// the rest): a named object with a 16-bit flag word whose bits each class
// defines, and a type id that says which kind of state it carries.
#pragma once

#include "engine/core/NiObjectNET.h"

#include <cstdint>

class NiProperty : public NiObjectNET {
public:
    NiDeclareTypeRecord

        // Type ids: the value of GetType and the index of the property tables.
        enum PropertyType : unsigned int {
        ALPHA = 0,
        DITHER = 1,
        FOG = 2,
        MATERIAL = 3,
        RENDERER_SPECIFIC = 4,
        SHADE = 5,
        SPECULAR = 6,
        STENCIL = 7,
        TEXTURING = 8,
        VERTEX_COLOR = 9,
        WIREFRAME = 10,
        ZBUFFER = 11,
        FADE = 12,
        MAX_TYPES = 13,
    };

    NiProperty();
    ~NiProperty() override;

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    virtual unsigned int GetType() const = 0;
    // Runs the controller chain at the time, head first.
    virtual void RunControllers(float time);

    bool HasControllers() const { return GetControllers() != nullptr; }

    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t flags) { m_usFlags = flags; }
    // Sets the bit when the value is true, clears it otherwise.
    void SetFlagBit16(bool value, unsigned int bit)
    {
        std::uint16_t mask = static_cast<std::uint16_t>(1u << bit);
        m_usFlags = static_cast<std::uint16_t>(value ? (m_usFlags | mask) : (m_usFlags & ~mask));
    }
    bool GetFlagBit16(unsigned int bit) const { return (m_usFlags >> bit) & 1u; }
    // Replaces the field (mask << shift) by the value.
    void SetFlagField16(unsigned int value, unsigned int mask, unsigned int shift)
    {
        m_usFlags = static_cast<std::uint16_t>((m_usFlags & ~(mask << shift)) | ((value & mask) << shift));
    }
    unsigned int GetFlagField16(unsigned int mask, unsigned int shift) const
    {
        return (m_usFlags >> shift) & mask;
    }

protected:
    std::uint16_t m_usFlags;
};
