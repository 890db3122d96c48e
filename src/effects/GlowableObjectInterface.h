// What the glowable-texture effect needs of a glowable object: bind a geometry and
// switch its glow texture. The class lives in the vehicle library, above this one,
// which installs the factory when its types are registered.
#pragma once

#include "foundation/VoskRC.h"

class NiGeometry;

class CGlowableObjectInterface : public CVoskRC {
public:
    // Binds the geometry and makes its texturing property the object's own (copied
    // when shared).
    virtual void SetGeometry(NiGeometry* geometry) = 0;
    // Switches the glow texture on or off; nothing when unchanged.
    virtual void SetOn(bool on) = 0;

    using Factory = CGlowableObjectInterface* (*)();
    // None installed: glowable effects hold no glowables.
    static void SetFactory(Factory factory) { ms_pfnFactory = factory; }
    static CGlowableObjectInterface* Create() { return ms_pfnFactory ? ms_pfnFactory() : nullptr; }

private:
    static inline Factory ms_pfnFactory = nullptr;
};
