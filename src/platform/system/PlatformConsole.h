// The terminal the game was started from: every line the game prints for the
// player goes through here, so each carries the game's one prefix.
#pragma once

#include <string>

// "korvu04: ".
const char* PlatformConsolePrefix();

// Writes the prefix, the texts one after another and a line end on standard
// error as one line (no other thread's output cuts into it), then flushes.
// Takes no heap memory, so the low-level abort may use it.
void PlatformConsoleLine(const char* text, const char* more = nullptr, const char* rest = nullptr);

// True the first time this process asks with the key, false afterwards (from
// any thread): a line about a file is then said once, however often the file
// is met.
bool PlatformConsoleFirstTime(const std::string& key);
