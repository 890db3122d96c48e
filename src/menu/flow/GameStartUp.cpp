// The game's start-up registrations (see GameStartUp.h).
#include "menu/flow/GameStartUp.h"

#include "app/frame/AppSettingsFile.h"
#include "app/scene/SceneClassRegistration.h"
#include "engine/render/device/NiDX7ProbeCache.h"
#include "foundation/VoskLog.h"
#include "level/VoskGameObject.h"
#include "menu/flow/AppGamePhases.h"
#include "menu/flow/AppRaceMenus.h"
#include "menu/flow/AppStateFakeGameInitialize.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/game/AppStateMenuPause.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"
#include "menu/hud/AppOverlayLevel.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/system/PlatformFile.h"
#include "race/GameServices.h"
#include "race/RaceSwitches.h"

#include <string>

void AppRegisterSceneClasses()
{
    RegisterPhysicsSceneClasses();
    RegisterLevelSceneClasses();
    RegisterSceneFileClasses();
}

void AppSetGameFolders()
{
    AppSetSettingsFolder(AppDefaultSettingsFolder("korvu04"));
    const std::string logs = AppUserFolder("XDG_STATE_HOME", ".local/state", "korvu04").GetChars();
    VoskSetLogFolder(logs, logs.empty() || !PlatformMakeFolders(logs.c_str()));
    // What the renderer learns of the GL driver by test draws is kept there.
    const std::string cache = AppUserFolder("XDG_CACHE_HOME", ".cache", "korvu04").GetChars();
    NiDX7ProbeCache::SetFolder(cache);
    // So are the tracks' collision hulls and trees once built.
    if (!cache.empty())
        PhysKitSetCookedFolder((cache + "/collision").c_str());
}

void AppRegisterGame(const SRaceSwitches& switches)
{
    RegisterGameServices();
    // The game flow's phase states (boot, menus, race, finalise).
    AppRegisterGameFlow();
    // The race cameras' heads-up overlay lives in the menu library.
    AppRegisterOverlayLevel();
    // So do the pause and after-race menus the race shows over itself; the
    // after-race menu waits for a player, so a race no one drives by hand
    // ends without it.
    AppRegisterPauseMenu();
    if (!switches.m_bTestDriver && !switches.m_bAutopilot)
        AppRegisterAfterRaceMenu();
    else
        CAppRaceMenus::SetAfterRaceMenuMaker(nullptr);
    AppRegisterFrontEnd();
    // The quick-start menus of menu mode 1.
    AppRegisterQuickStartMenus();
    RegisterGameRunState();
    SetRaceSwitches(switches);
}
