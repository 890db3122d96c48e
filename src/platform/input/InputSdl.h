// The real input back end over SDL: keyboard and mouse from SDL's events (watched
// as they are queued, so whoever drains the queue), joysticks through SDL's
// joystick API, numbered through its game-controller mapping where a pad has one.
#pragma once

#include "platform/input/InputLayer.h"

// A new system over SDL's event, joystick and game-controller subsystems; null when
// not even the event subsystem starts. Joysticks are left out when their subsystem
// cannot start.
CInputLayerSystem* InputSdlCreateSystem();
