// The menus' sounds: every sound stopped, the music and effects groups at the
// saved game's volumes, and the sound types of "SoundMenu.ini" and
// "SoundMusic.ini" loaded. The start-up show and the front end set them up
// whenever they (re)start.
#pragma once

void AppSetUpMenuSounds();
