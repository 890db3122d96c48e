// Clean-up work that higher libraries hand to the application's shut-down:
// each library adds its function once (a second add of the same function is
// ignored); CApplication::Shutdown runs them, the last added first, and
// forgets them, so a repeated shut-down runs nothing twice.
#pragma once

using AppShutdownHook = void (*)();

void AddAppShutdownHook(AppShutdownHook hook);
void RemoveAppShutdownHook(AppShutdownHook hook);
// Runs every hook, the last added first, and empties the list. A hook added
// while they run is run too.
void RunAppShutdownHooks();
unsigned int GetAppShutdownHookCount();
