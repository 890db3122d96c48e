// Tells the player on standard error which data file failed to load and why:
// one line per file, however often the game tries it again.
#pragma once

// "Cannot load the <kind> <path>: <reason>", once per kind and path.
// Returns true when the line was printed (the first time).
bool VoskReportLoadFailure(const char* kind, const char* path, const char* reason);
