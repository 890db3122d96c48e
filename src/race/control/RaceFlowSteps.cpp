// Shared steps of a race's flow (see RaceFlowSteps.h).
#include "race/control/RaceFlowSteps.h"

#include "foundation/VoskIniTextCache.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/control/GameControllerBase.h"
#include "vehicle/player/AppPlayerVehicle.h"

// Takes a race from loading to its results through the controller, whose level holds the cars.
// Loading stops at the first stage after which HasLoadFailed is true and undoes nothing here. The
// clock start and the closing estimates walk the level's object slots and do nothing without a
// level, while the end cameras go through the cinematic directors.
bool RaceLoadSteps(CGameControllerBase& controller, std::uint32_t maxSteps,
                   CVoskArray<VoskString>* creationErrors)
{
    // The scene's node texts are parsed once for all the load's readers.
    const CVoskIniTextCache::CScope texts;
    std::uint32_t steps = 0;
    // Only steps that return true without a failure count. With maxSteps 3, three such steps end
    // the loop at steps == 3, which counts as not loaded even if a fourth call would have returned
    // false.
    while (steps < maxSteps && controller.LoadStep() && !controller.HasLoadFailed())
        ++steps;
    if (controller.HasLoadFailed() || steps == maxSteps || !controller.GetLevel())
        return false;
    controller.LoadSounds();
    if (!controller.HasLoadFailed())
        controller.LoadEnvironment();
    if (!controller.HasLoadFailed())
        controller.InitializeTraffic();
    if (controller.HasLoadFailed())
        return false;
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation =
        new CVoskGameLevelStateCreateObjects(controller.GetLevel());
    creation->SetStepsPerUpdate(kRaceObjectsPerUpdate);
    creation->AddPriorityTypeName(VoskString("Physics"));
    // No step limit applies here: the loop ends only once the creation reports itself finished.
    while (!creation->IsFinished())
        creation->Update(controller.MakeTimerFrame());
    // These errors are handed over while the creation still exists, and do not by themselves fail
    // the load.
    if (creationErrors)
        for (const VoskString& error : creation->GetErrors())
            creationErrors->Add(error);
    creation = nullptr;
    controller.CreatePlayers();
    if (!controller.HasLoadFailed())
        controller.CreateCameras();
    if (!controller.HasLoadFailed())
        controller.StartMusic();
    if (controller.HasLoadFailed())
        return false;
    // The load's time is no part of the race.
    controller.GetLevel()->ResetClocks(true);
    controller.GetClock().Restart();
    return true;
}

void RaceStartClocks(CGameControllerBase& controller)
{
    CVoskGameLevel* level = controller.GetLevel();
    if (!level)
        return;
    // Read once before the loop, so that all cars start from the same time.
    const float now = controller.MakeRaceFrame().m_fTime;
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i)
        if (auto* car = dynamic_cast<CAppPlayerVehicle*>(level->GetObjectAt(i)))
            if (car->IsInfoUpdateEnabled())
                car->GetRaceInfo().StartRaceClock(now);
}

void RaceShowEndCameras(CGameControllerBase& controller)
{
    for (std::uint32_t i = 0; i < controller.GetCinematicDirectorCount(); ++i) {
        auto* director = dynamic_cast<CAppCinematicDirector*>(controller.GetCinematicDirector(i));
        if (!director)
            continue;
        CAppPlayerVehicle* car = director->GetPlayerVehicle();
        // A car wrecked after finishing still gets the finish view, as does a director without a
        // car.
        const bool wreck = car && car->IsTotalLoss() && !car->HasFinished();
        director->SelectControllerByName(wreck ? kCameraModeTotalLoss : kCameraModeFinish);
    }
}

void RaceEstimateUnfinished(CGameControllerBase& controller)
{
    CVoskGameLevel* level = controller.GetLevel();
    if (!level)
        return;
    const CVoskGameFrameContext frame = controller.MakeRaceFrame();
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i) {
        auto* car = dynamic_cast<CAppPlayerVehicle*>(level->GetObjectAt(i));
        // Cop cars are set up with info updates off, so they get no estimate; finished cars keep
        // their result.
        if (car && car->IsInfoUpdateEnabled() && !car->GetRaceInfo().m_bFinished)
            car->GetRaceInfo().FinishWithEstimate(frame);
    }
}
