// Sun objects and their type (see VoskGameObjectSun.h).
#include "effects/VoskGameObjectSun.h"

#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"

#include <cstdlib>

namespace {

// The key as an integer from its text (default "0"); only 1 counts as on.
bool IsOne(const CVoskIniSection* section, const char* key)
{
    const VoskString text = CVoskIniSection::QueryString(section, key, "0");
    char* end = nullptr;
    // strtol stops at the first character that is no digit, so "1 ; on" still counts as on, while
    // "true" or an empty text leaves end at the start and counts as off.
    const long value = std::strtol(text.GetChars(), &end, 10);
    return end != text.GetChars() && value == 1;
}

// Null without a level, and also when the level's lighting manager is of another class, so callers
// must test the result.
CVoskNiRuntimeLightingManager* ManagerOf(CVoskGameLevel* level)
{
    return dynamic_cast<CVoskNiRuntimeLightingManager*>(level ? level->GetLightingManager() : nullptr);
}

} // namespace

CVoskGameObjectSun::CVoskGameObjectSun(const VoskString& name, CVoskGameObjectType* type,
                                       CVoskNiRuntimeLightingManager* manager)
    : CVoskGameObject(name, type), m_kManager(manager)
{
}

CVoskGameObjectSun::~CVoskGameObjectSun()
{
    // The manager is held weakly because level teardown may destroy it before the sun; there is
    // then nothing left to clear.
    if (CVoskNiRuntimeLightingManager* manager = m_kManager.Get())
        manager->ClearSunLight();
}

CVoskGameObjectSunType::CVoskGameObjectSunType() : CVoskGameObjectType(VoskString("Sun")) {}

CVoskGameObjectSunType::~CVoskGameObjectSunType() = default;

std::uint32_t CVoskGameObjectSunType::ReadLightingFlags(const CVoskIniFile* nodeIni)
{
    const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("LIGHTING") : nullptr;
    if (!section)
        return 0;
    // The four keys are independent bits; "Dynamic" and "CastRuntimeShadowMaps" at 1 give
    // SUN_DYNAMIC | SUN_CAST_SHADOW_MAPS.
    std::uint32_t flags = 0;
    if (IsOne(section, "Dynamic"))
        flags |= CVoskNiRuntimeLightingManager::SUN_DYNAMIC;
    if (IsOne(section, "CastRuntimeShadowMaps"))
        flags |= CVoskNiRuntimeLightingManager::SUN_CAST_SHADOW_MAPS;
    if (IsOne(section, "CastRuntimeNiLightingOnDynamic"))
        flags |= CVoskNiRuntimeLightingManager::SUN_LIGHTS_DYNAMIC;
    if (IsOne(section, "CastRuntimeNiLightingOnStatic"))
        flags |= CVoskNiRuntimeLightingManager::SUN_LIGHTS_STATIC;
    return flags;
}

CVoskGameObject* CVoskGameObjectSunType::MakeSun(const VoskString& name, NiLight* light,
                                                 CVoskGameLevel* level, std::uint32_t flags)
{
    // Without a manager the sun object is still made, but the light is not handed over and the
    // flags have no effect.
    CVoskNiRuntimeLightingManager* manager = ManagerOf(level);
    auto* sun = new CVoskGameObjectSun(name, this, manager);
    if (manager)
        manager->SetSunLight(light, flags);
    return sun;
}

CVoskGameObject* CVoskGameObjectSunType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                      CVoskGameLevel* level, CApplication*)
{
    NiPointer<NiAVObject> hold(node);
    NiNode* group = NiDynamicCast<NiNode>(node);
    // Only child 0 is looked at; a light further down the list does not make a sun. A null node
    // also ends in the return below, before its name is read.
    NiLight* light = group && group->GetArrayCount() > 0 ? NiDynamicCast<NiLight>(group->GetAt(0)) : nullptr;
    if (!light)
        return nullptr;
    // The count is read before the new object exists: a node "Sun" at count 2 gives "Sun_2".
    const VoskString name =
        VoskString::Format("%s_%u", node->GetName() ? node->GetName() : "", GetInstanceCount());
    return MakeSun(name, light, level, ReadLightingFlags(nodeIni));
}

CVoskGameObject* CVoskGameObjectSunType::CreateSun(NiLight* light, const CVoskGameFrameContext& context,
                                                   std::uint32_t flags)
{
    if (!light)
        return nullptr;
    // Keeps the light alive across MakeSun, since it is used again afterwards even if no manager
    // took it.
    NiPointer<NiLight> hold(light);
    CVoskGameObject* sun =
        MakeSun(VoskString::Format("Sun%u", GetInstanceCount()), light, context.m_pkLevel, flags);
    // The manager lights the scene from now on.
    light->DetachAllAffectedNodes();
    return sun;
}
