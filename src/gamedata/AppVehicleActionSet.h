// A human player's vehicle action set from the player's controller preset.
#pragma once

#include "vehicle/player/AppHumanVehicleDriver.h"

#include <cstdint>

class CPreset;
class CVoskInputDevice;
class CVoskInputManager;

// The preset's bindings of the driving actions made into the player's input
// actions (ids 100..109 for player 0, 110..119 for player 1; earlier actions
// of those ids are replaced) on the device, each binding's controls held
// together; the preset's force-feedback outputs (collision, surface, turbo,
// airborne) on the device's rumble; the analog flags and scales of the
// preset. The preset's bindings must be loaded.
CAppVehicleActionSet BuildVehicleActionSet(CVoskInputManager& manager, const CPreset& preset,
                                           std::int32_t player, CVoskInputDevice* device);
