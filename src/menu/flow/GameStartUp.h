// What the game installs before its application object exists: the classes
// scene files may name, the player's folders, the game's services, the phase states of the game
// flow, the menus and the run state. The program and the whole-game tests
// call the same functions, so a test starts what a player gets.
#pragma once

struct SRaceSwitches;

// Every class a scene file may name, the level's and the physics' records
// included (before anything reads a scene file).
void AppRegisterSceneClasses();

// The player's folders, never in the data set: the settings
// ($XDG_CONFIG_HOME/korvu04/), the logs ($XDG_STATE_HOME/korvu04/) and what
// the renderer and the collision builder keep ($XDG_CACHE_HOME/korvu04/),
// each under the home folder without its variable.
void AppSetGameFolders();

// The game's services, flow, menus and run state, then the command line's
// race switches (the after-race menu unless the test driver or the autopilot
// drives: it waits for a player).
void AppRegisterGame(const SRaceSwitches& switches);
