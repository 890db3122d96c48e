// The sun of a track: a "Sun" node whose first child is the light that lights
// the track and casts its dynamic shadows. The object hands the light to the
// level's runtime lighting manager, which attaches its brightness levels to
// nodes from then on, and takes it back when the object dies.
#pragma once

#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CVoskNiRuntimeLightingManager;
class NiLight;

class CVoskGameObjectSun : public CVoskGameObject {
public:
    CVoskGameObjectSun(const VoskString& name, CVoskGameObjectType* type,
                       CVoskNiRuntimeLightingManager* manager);
    // Gives the sun lights back (the manager's ClearSunLight).
    ~CVoskGameObjectSun() override;

    CVoskNiRuntimeLightingManager* GetLightingManager() const { return m_kManager.Get(); }

private:
    CVoskWeakHandle<CVoskNiRuntimeLightingManager> m_kManager;
};

class CVoskGameObjectSunType : public CVoskGameObjectType {
public:
    CVoskGameObjectSunType();
    ~CVoskGameObjectSunType() override;

    // Null unless the node's first child is a light.
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CVoskGameObjectSunType"; }

    // A sun "Sun%d" for a light of its own (vehicle lighting); the light then
    // lights only through the manager.
    CVoskGameObject* CreateSun(NiLight* light, const CVoskGameFrameContext& context, std::uint32_t flags);
    // The manager's flags from [LIGHTING]: "Dynamic", "CastRuntimeShadowMaps",
    // "CastRuntimeNiLightingOnDynamic", "CastRuntimeNiLightingOnStatic", each
    // counting only with the value 1; 0 without the section.
    static std::uint32_t ReadLightingFlags(const CVoskIniFile* nodeIni);

private:
    CVoskGameObject* MakeSun(const VoskString& name, NiLight* light, CVoskGameLevel* level,
                             std::uint32_t flags);
};
