// Tells the player on standard error which data file failed to load, or was
// read only in part, why, and what the game does instead: one line per file
// (by path, whichever of the reports names it first), however often the game
// reads it again. Every line the game prints for the player starts with the
// same prefix.
#pragma once

#include <cstdint>

class CVoskIniFile;

// Prints the game's prefix, the text and a line end on standard error.
void VoskTellPlayer(const char* text);

// "<path>: <reason>; <outcome>" (such as "data/ini/AI.INI: holds bytes that
// are not text; using the built-in defaults"), once per path. True when the
// line was printed (the first time).
bool VoskReportDataFile(const char* path, const char* reason, const char* outcome);

// The settings file's "<path>: settings are missing; using the built-in
// defaults": a reader that took defaults for missing keys keeps them in
// memory and never writes them into the data set.
inline bool VoskReportDefaultsUsed(const char* path)
{
    return VoskReportDataFile(path, "settings are missing", "using the built-in defaults");
}
// The same for a settings file that gained entries since it held
// entriesBefore (its readers' getters add the defaults they take); nothing
// for a null file or one that gained none. True when the line was printed.
bool VoskReportDefaultsUsed(const CVoskIniFile* file, std::uint32_t entriesBefore);

// "Cannot load the <kind> <path>: <reason>", once per path.
// Returns true when the line was printed (the first time).
bool VoskReportLoadFailure(const char* kind, const char* path, const char* reason);

// "The <kind> <path> is damaged: <reason>" for a file that was read with
// defaults in place of what it lacks; once per path. True when the line was
// printed.
bool VoskReportDamagedFile(const char* kind, const char* path, const char* reason);
