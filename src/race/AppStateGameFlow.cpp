// Game-flow states without menus or race (see AppStateGameFlow.h).
#include "race/AppStateGameFlow.h"

#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"

CAppStateGameFinalize::CAppStateGameFinalize(std::uint32_t id)
    : CAppState(VoskString("AppStateGameFinalize"), id)
{
}

std::uint32_t CAppStateGameFinalize::ResultOfChoice(std::uint32_t choice)
{
    switch (choice) {
    case 1:
    case 3:
        return 1;
    case 2:
    case 4:
    case 5:
    case 6:
        return 2;
    default:
        return 0;
    }
}

void CAppStateGameFinalize::OnStart()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
    // The start clears the flag again right after this; the root reads the
    // result on its next update.
    SetFinished(true);
    SetResult(ResultOfChoice(data ? data->GetAfterRaceChoice() : 0));
}

CAppStateFakeGameRun::CAppStateFakeGameRun(std::uint32_t id)
    : CAppState(VoskString("AppStateFakeGameRun"), id)
{
}

CAppStateFakeGameFinalize::CAppStateFakeGameFinalize(std::uint32_t id)
    : CAppState(VoskString("AppStateFakeGameFinalize"), id)
{
}
