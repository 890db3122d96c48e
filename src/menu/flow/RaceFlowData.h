// What the race's game-flow states reach through the race controller: the
// application (the controller's, else the running one) and its game data.
#pragma once

class CAppDataManager;
class CApplication;
class CGameControllerBase;

// Null without an application.
CApplication* RaceApplication(const CGameControllerBase* controller);
// Null without an application or when its data manager is not the game's.
CAppDataManager* RaceDataManager(const CGameControllerBase* controller);
