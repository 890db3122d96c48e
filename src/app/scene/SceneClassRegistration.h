// The classes the game's scene files may hold, registered with the
// scene-file stream before any file is read. Subsystems above the engine add
// their own streamable classes through a registration hook.
#pragma once

// The class names of the game's scene files; count receives their number.
const char* const* GetSceneFileClassNames(unsigned int& count);

// Registers every scene-file class known so far and runs every hook added;
// safe to call more than once.
void RegisterSceneFileClasses();

// A registration of a subsystem's own classes. A hook added after the
// registration ran is run at once; a hook added twice runs once.
using SceneClassRegistrationHook = void (*)();
void AddSceneClassRegistration(SceneClassRegistrationHook hook);
