// The game's race: the race of the game-run settings, or of the command
// line's switches when the menus filled none. It cannot start without the
// tables it needs, and with the state lines it prints its results when it
// ends.
#pragma once

#include "race/control/AppGameCtrl1PlayerRace.h"

class CApplication;
class CGameControllerBase;

class CGameRaceController : public CAppGameCtrl1PlayerRace {
public:
    using CAppGameCtrl1PlayerRace::CAppGameCtrl1PlayerRace;

    // The results (with the state lines), the race's end, and a run made
    // from the switches let go so that racing again makes it afresh.
    void Finalize() override;

    void SetRunMadeHere(bool made) { m_bRunMadeHere = made; }
    void SetPrintResults(bool print) { m_bPrintResults = print; }

protected:
    // A table the race needs that did not load whole: the race cannot start,
    // and says why.
    void OnLevelCreated() override;

private:
    bool m_bRunMadeHere = false;
    bool m_bPrintResults = false;
};

// The controller of the next race: a run the menus did not fill is the
// switches' race; the switches also choose who drives player 1's car, the
// seed, the clock of the test driver and the capture.
CGameControllerBase* NewGameRaceController(CApplication* application);
