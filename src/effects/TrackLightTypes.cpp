// Track light types and the track's sky (see TrackLightTypes.h).
#include "effects/TrackLightTypes.h"

#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "effects/VoskGameObjectSun.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "level/VoskGameLevel.h"

// Registers the corona, sun and sky box types with a level and loads the track's sky through the
// last of them. LoadTrackSky looks the sky box type up by name on the level, so registration has
// to come first. It returns false if the type is missing or no sky scene results.
void RegisterTrackLightTypes(CVoskGameLevel* level)
{
    if (!level)
        return;
    CVoskNiRuntimeLightingManager::InstallFactory();
    if (!level->GetLightingManager())
        level->CreateLightingManager(0);
    // A type the level has already keeps its first registration.
    level->RegisterGameObjectType(new CVoskGameObjectCoronaType);
    level->RegisterGameObjectType(new CVoskGameObjectSunType);
    CVoskGameObjectSkyBoxType::Register(level, nullptr, 0);
}

bool LoadTrackSky(CVoskGameLevel* level, const CVoskIniFile* trackIni, std::int32_t timeOfDay,
                  const CVoskGameFrameContext& context)
{
    auto* type =
        dynamic_cast<CVoskGameObjectSkyBoxType*>(level ? level->FindType(VoskString("SkyBox")) : nullptr);
    if (!type)
        return false;
    type->ReadTrackSettings(trackIni, timeOfDay);
    // The caller's context is const, so a copy is pointed at this level.
    CVoskGameFrameContext frame = context;
    frame.m_pkLevel = level;
    type->Initialize(frame);
    type->Finalize(frame);
    return type->GetSkyScene() != nullptr;
}
