// Diagnostics of the game data: one line to the debug log per problem found in
// the tables, presets, texts or saved games, and a count of them, so a loader
// can tell whether a file set was read without a complaint.
#pragma once

#include <cstdint>

// Formats a line (printf style), prefixes it with "Game data: " and logs it.
void GameDataDiagnostic(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Diagnostics logged since the program started.
std::uint32_t GameDataDiagnosticCount();

// A file name read from the tables: relative, no drive or prefix and no ".."
// part, so it stays below the data roots. Logs a diagnostic naming the column
// when it does not.
bool GameDataCheckFileName(const char* name, const char* what);
