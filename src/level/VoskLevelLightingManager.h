// The level's runtime lighting manager as the level sees it: created through a
// factory that a higher library installs, updated in pass 0 and asked to draw
// its corona instances when the visibility manager's render phase ends.
#pragma once

#include "foundation/VoskObject.h"

#include <cstdint>

class CApplication;
class CVoskGameLevel;
class CVoskGameLevelVizMgr;
class NiCamera;

class CVoskLevelLightingManager : public CVoskObjectVirtualNoCopy {
public:
    // Per-frame work of pass 0.
    virtual void Update() {}
    // Corona instances with the frame's delta for the frame's camera (null:
    // none drawn), then the frame counter and end of render.
    virtual void RenderFrame(float, NiCamera*) {}
    virtual void SetVizMgr(CVoskGameLevelVizMgr*) {}

    using Factory = CVoskLevelLightingManager* (*)(CVoskGameLevel* level, CApplication* application,
                                                   std::uint32_t word);
    // Installed by the library that implements the manager; none: levels have none.
    static void SetFactory(Factory factory) { ms_pfnFactory = factory; }
    static Factory GetFactory() { return ms_pfnFactory; }

private:
    static inline Factory ms_pfnFactory = nullptr;
};
