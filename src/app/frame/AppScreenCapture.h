// One frame of the screen written as a PNG file: the game's own screen
// capture, used by its end-to-end tests (`--screenshot`) and for bug reports.
#pragma once

#include "foundation/VoskString.h"

class NiRenderer;

// Reads the renderer's back buffer and writes it as an 8-bit RGB PNG. False
// with the reason in error when the screen cannot be read or the file written.
bool AppWriteScreenPng(NiRenderer& renderer, const char* path, VoskString& error);
