// The menus' sounds: the music and effects groups at the saved game's
// volumes, and the sound types of "SoundMenu.ini" and "SoundMusic.ini"
// loaded (a missing file is left out). The start-up show (after stopping
// every sound) and the front end set them up whenever they (re)start.
#pragma once

void AppSetUpMenuSounds();
