// Where particle colours may be tinted from: the scene's colour morph of the
// track lights. Until a morph exists the particle type uses the neutral source,
// which is never in use and leaves colours as they are.
#pragma once

#include "engine/core/NiColor.h"

class CVoskIniFile;

class IParticleColorSource {
public:
    virtual ~IParticleColorSource() = default;
    // Reads the track's morph settings (section "MorphColor").
    virtual void ReadFromIni(const CVoskIniFile* trackIni) = 0;
    // True once the morph has been set up for the track.
    virtual bool IsInUse() const = 0;
    virtual NiColorA MorphColour(const NiColorA& colour) const = 0;
};

class CNeutralParticleColorSource : public IParticleColorSource {
public:
    void ReadFromIni(const CVoskIniFile*) override {}
    bool IsInUse() const override { return false; }
    NiColorA MorphColour(const NiColorA& colour) const override { return colour; }
};
