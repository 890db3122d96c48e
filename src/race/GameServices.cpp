// The game's services for the application frame (see GameServices.h).
#include "race/GameServices.h"

#include "app/frame/AppGameServices.h"
#include "gamedata/AppDataManager.h"
#include "physics/GlobalPhysicsOptions.h"
#include "race/GameRaceController.h"
#include "race/control/RaceTrackController.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/GOPhysicalVehicle.h"

namespace {

// One maker at a time: a later SetGameRunStateMaker replaces it, and null takes it away.
GameRunStateMaker s_pfnRunStateMaker = nullptr;

CAppDataManagerBase* CreateDataManager() { return new CAppDataManager; }

void ReadPhysicsOptions(CVoskIniFile* mainSettings)
{
    // With no main settings file the physics options keep the values they have.
    if (mainSettings)
        GlobalPhysicsOptions::GetInstance().Read(*mainSettings);
}

} // namespace

void SetGameRunStateMaker(GameRunStateMaker maker) { s_pfnRunStateMaker = maker; }

CAppState* NewGameRunState(const char* name, std::uint32_t id)
{
    // A race maker that passes this null on makes CAppStateStandInRaces finish its phase with
    // result 0.
    return s_pfnRunStateMaker ? s_pfnRunStateMaker(VoskString(name), id, &NewGameRaceController) : nullptr;
}

void RegisterGameServices()
{
    SAppGameServices services;
    services.pfnCreateDataManager = &CreateDataManager;
    services.pfnReadPhysicsOptions = &ReadPhysicsOptions;
    services.pfnReadPhysicsTemplateName = &CGOPhysicalVehicle::ReadPhysicsTemplateName;
    SetAppGameServices(services);
    CRaceTrackController::AddTypeRegistrar(&RegisterVehicleTypes);
    // The cast names the registrar type that takes the level and the frame context, so the choice
    // of overload is settled here.
    CRaceTrackController::AddTypeRegistrar(
        static_cast<CRaceTrackController::ContextTypeRegistrar>(&RegisterTracksideTypes));
}
