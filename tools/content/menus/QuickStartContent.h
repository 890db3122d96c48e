// What the testers' quick-start menus need of the demo data set: their
// full-screen picture "Menu.tga" and their settings sections in the main
// settings file (font, picture and the first choices).
#pragma once

#include "ContentWriters.h"

namespace content {

// The menus' 640 x 480 picture: a dark blue field with a chequered band at
// the top and the bottom, dark enough for the blue and red lines over it.
Image QuickStartMenuPicture();

// [Fake Menu] and [Fake Menu Options] with the menus' font and picture and
// the first choices (a race of one lap, one racer, in the morning; traffic,
// police and music off); the track and car lines are left to the game,
// which takes the first of [Active Data]. [order] "CopVehicles" names the
// demo's police car when no other maker has.
void AddQuickStartSettings(IniText& mainSettings);

} // namespace content
