// Track object types of a race level (see TracksideTypes.h).
#include "trackside/TracksideTypes.h"

#include "app/frame/Application.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskGameObjectSPO.h"
#include "trackside/AppGOESpawnPoint.h"
#include "trackside/AppGameObjectDedicated.h"
#include "trackside/GOLantern.h"
#include "trackside/RaceGameObjectAnimation.h"
#include "trackside/VGOTriggerVehicle.h"
#include "trackside/VoskGameObjectTrigger.h"
#include "trackside/VoskGameObjectTwoWayArrow.h"
#include "trackside/VoskGameObjectWater.h"

// Each type object is created here and handed to the level. The work depends only on the setup
// values, so it also runs without an application; the overload below fills the setup from one.
void RegisterTracksideTypes(CVoskGameLevel* level, const STracksideSetup& setup)
{
    if (!level)
        return;
    // Dedicated objects: the race removes unseen moving props and lets a prop
    // be hit once.
    SDedicatedSettings defaults;
    defaults.m_ucAllowAggressiveRemoval = 1;
    defaults.m_iMaxCollisionsWithVehicles = 1;
    auto* dedicated = new CAppGameObjectDedicatedType(new CAppTriggerInformant, &defaults);
    dedicated->SetCollisionFlagBit(false, VoskNextFlagBit());
    // The main settings are loaded before the track's own file; swapping the calls changes which
    // of the two is read last.
    dedicated->LoadModifiers(setup.m_pkMainSettings);
    dedicated->LoadModifiers(setup.m_pkTrackIni);
    level->RegisterGameObjectType(dedicated);

    auto* spawnPoints = new CAppGOESpawnPointType(
        CAppGOESpawnPointType::KindMaskFor(setup.m_iPlayMode, setup.m_uiSecondOptionSwitch));
    spawnPoints->SetPlayMode(setup.m_iPlayMode);
    level->RegisterGameObjectType(spawnPoints);

    // Without a track file the road side counts as not flipped. The arrow type takes the opposite
    // value, so it gets true by default and false when FlipRoadSide is set.
    const bool flipped =
        setup.m_pkTrackIni ? setup.m_pkTrackIni->GetBool("WaypointSystem", "FlipRoadSide", false) : false;
    level->RegisterGameObjectType(new CVoskGameObjectTwoWayArrowType(!flipped));
    level->RegisterGameObjectType(new CVoskGameObjectIntroCameraAnimationType);
    level->RegisterGameObjectType(new CVoskGameObjectSPOStartEndType);
    level->RegisterGameObjectType(new CVoskGameObjectSPOSimWaitType);
    level->RegisterGameObjectType(new CVoskGameObjectTriggerType);
    level->RegisterGameObjectType(new CVoskGameObjectWaterType);
    level->RegisterGameObjectType(new CVoskRaceGameObjectAnimationType);
    // The lantern type's Finalize looks for the type named "DedicatedObject" in this level and
    // does nothing without it, so the dedicated type above has to stay registered along with it.
    level->RegisterGameObjectType(new CGOLanternType);
    level->RegisterGameObjectType(new CGOTimeControllerAnimationType);
    level->RegisterGameObjectType(new CVGOTriggerVehicleRespawnType);
    level->RegisterGameObjectType(new CVGOTriggerVehicleSurfaceType);
    level->RegisterGameObjectType(new CEnvironmentalSoundTriggerType);
}

void RegisterTracksideTypes(CVoskGameLevel* level, const CVoskGameFrameContext& context)
{
    // Without run settings the setup keeps its own default play mode, switch and track file, and
    // the registration goes ahead all the same.
    STracksideSetup setup;
    CApplication* application = context.m_pkApplication;
    if (CGameRunSettings* run = CGameRunSettings::FromApplication(application)) {
        setup.m_iPlayMode = run->GetPlayMode();
        setup.m_uiSecondOptionSwitch = run->GetDamageSwitch();
        setup.m_pkTrackIni = run->GetTrackIniFile();
    }
    if (application)
        setup.m_pkMainSettings = application->GetMainSettings();
    RegisterTracksideTypes(level, setup);
    // Comes after the registration because the spawn point type is looked up in the level by name.
    if (application)
        if (auto* spawnPoints =
                dynamic_cast<CAppGOESpawnPointType*>(level->FindType(VoskString("SpawnPoint"))))
            spawnPoints->SetGeometryCache(application->GetMiscGeometryCache());
}
