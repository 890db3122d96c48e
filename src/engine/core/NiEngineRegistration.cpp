// The engine's explicit class registration. Each streamable class adds its
// create function here as it joins the engine.
#include "engine/core/NiEngineRegistration.h"

void NiRegisterEngineClasses()
{
    static bool s_bRegistered = false;
    if (s_bRegistered)
        return;
    s_bRegistered = true;
    // NiObject is abstract to the stream and has no create function; the
    // concrete classes register here.
}
