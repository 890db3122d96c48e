// The run's data as the after-race screens read it (see AfterRaceRun.h).
#include "menu/game/afterrace/AfterRaceRun.h"

#include "gamedata/AppDataManager.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateWindow.h"

// Gives the after-race screens access to the league data, null without a data manager, and a
// common frame in which any negative cancel text, such as the default -1, hides the cancel hint.
CAppLeagueData* AfterRaceLeagueData()
{
    CAppDataManager* data = AppMenuDataManager();
    return data ? &data->GetLeagueData() : nullptr;
}

void ShowAfterRaceFrame(CAppStateWindow& window, std::int32_t acceptText, std::int32_t cancelText)
{
    window.ApplyDress({{false, true, false, false, true},
                       CAppStateWindow::Hint(acceptText),
                       cancelText >= 0 ? CAppStateWindow::Hint(cancelText) : CAppStateWindow::NoHint()});
}
