// Tells the player on standard error which data file failed to load, or was
// read only in part, and why: one line per file, however often the game
// tries it again. Every line the game prints for the player starts with the
// same prefix.
#pragma once

// Prints the game's prefix, the text and a line end on standard error.
void VoskTellPlayer(const char* text);

// "Cannot load the <kind> <path>: <reason>", once per kind and path.
// Returns true when the line was printed (the first time).
bool VoskReportLoadFailure(const char* kind, const char* path, const char* reason);

// "The <kind> <path> is damaged: <reason>" for a file that was read with
// defaults in place of what it lacks; once per kind and path, and never
// after a load failure of the same file. True when the line was printed.
bool VoskReportDamagedFile(const char* kind, const char* path, const char* reason);
