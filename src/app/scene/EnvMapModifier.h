// Swaps the environment-map texture of a car's reflections: a texture effect
// whose texture's bare file name matches the pattern gets the replacement
// texture, a reflection level and an orientation.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskWildCard.h"

#include <cstdint>

class NiAVObject;
class NiTexture;
class NiTextureEffect;

class CEnvMapModifier : public CVoskRC {
public:
    CEnvMapModifier(const char* pattern, NiTexture* texture, float level, bool keepOrientation,
                    bool modeOnly);
    ~CEnvMapModifier() override;

    // False when the effect has no source texture or its name does not match.
    bool Apply(NiTextureEffect* effect, NiAVObject* reference);

    // The rotation whose columns are up, backward and side of the reference's
    // forward axis (its local rotation's first column).
    static NiMatrix3 BuildOrientation(const NiMatrix3& reference);

    float GetStrength() const { return m_fLevel; }
    NiTexture* GetTexture() const { return m_spTexture; }

private:
    CVoskWildCard m_kPattern;
    NiPointer<NiTexture> m_spTexture;
    float m_fLevel;
    std::uint8_t m_ucKeepOrientation;
    std::uint8_t m_ucModeOnly;
};
