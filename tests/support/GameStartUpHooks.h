// Hands back, when it goes, what the game's start-up registrations install
// for the whole process: the program installs them once and keeps them, a
// test program runs many games and races one after the other, and one left
// behind changes the next test's race (its data manager, its track's types,
// its HUD, the menus over it, the physics options read from its settings).
//
//   GameStartUpHooks hooks; // a fixture's member, made before it registers
//   AppRegisterGame(switches);
//
// Hooks without a getter go back to none, as a test program starts with
// none; the physics options go back to what they were when it was made.
#pragma once

#include "app/frame/AppGameServices.h"
#include "menu/flow/AppGameFlowMenus.h"
#include "menu/flow/AppRaceMenus.h"
#include "physics/GlobalPhysicsOptions.h"
#include "race/GameServices.h"
#include "race/RaceSwitches.h"
#include "race/cameras/AppOverlayLevelBase.h"
#include "race/control/RaceTrackController.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"

class GameStartUpHooks {
public:
    GameStartUpHooks() : m_kPhysicsOptions(GlobalPhysicsOptions::GetInstance()) {}
    ~GameStartUpHooks() { HandBack(); }
    GameStartUpHooks(const GameStartUpHooks&) = delete;
    GameStartUpHooks& operator=(const GameStartUpHooks&) = delete;

    // Everything taken back now (again at the end).
    void HandBack()
    {
        SetAppGameServices(SAppGameServices());
        CRaceTrackController::RemoveTypeRegistrar(&RegisterVehicleTypes);
        CRaceTrackController::RemoveTypeRegistrar(
            static_cast<CRaceTrackController::ContextTypeRegistrar>(&RegisterTracksideTypes));
        CAppOverlayLevelBase::SetMaker(nullptr);
        CAppRaceMenus::SetPauseMenuMaker(nullptr);
        CAppRaceMenus::SetAfterRaceMenuMaker(nullptr);
        CAppGameFlowMenus::SetFrontEndMaker(nullptr);
        CAppGameFlowMenus::SetQuickStartMaker(nullptr);
        SetGameRunStateMaker(nullptr);
        SetRaceSwitches(SRaceSwitches());
        GlobalPhysicsOptions::GetInstance() = m_kPhysicsOptions;
        ResetGlobalVehicleOptions();
    }

private:
    GlobalPhysicsOptions m_kPhysicsOptions;
};
