// Switching the display to a mode of the renderer's mode list around videos
// and the start-up show: a copy of the current renderer settings with the
// default vendor, the mode and depth indices given, full screen and the
// z-buffer on, checked first and changed only when the check allows it.
// Nothing is switched while the player picks the device in the device dialog
// ([RenderOptionsPC] "ShowDialog").
#pragma once

#include "app/display/VoskNiRendererSettings.h"

#include <cstdint>

// The video mode: 640 x 480 in 16 bits.
inline constexpr std::uint32_t kAppVideoDisplayMode = 5;
inline constexpr std::uint32_t kAppVideoColourDepth = 0;

// The settings a switch asks for: the current ones with the default vendor,
// the mode and depth indices given, full screen, and the z-buffer following
// the colour depth.
CVoskNiRendererSettings AppDisplaySettingsFor(const CVoskNiRendererSettings& current, std::uint32_t modeIndex,
                                              std::uint32_t depthIndex);

// False without an application or while "ShowDialog" is on.
bool AppMayChangeDisplay();
// The check's code (0 or 1: switched; 2 and more: refused, nothing changed),
// or -1 when nothing was tried (AppMayChangeDisplay is false).
std::int32_t AppSwitchDisplay(std::uint32_t modeIndex, std::uint32_t depthIndex);
// The display mode and colour depth of the saved game's options.
std::int32_t AppSwitchDisplayToSavedMode();
