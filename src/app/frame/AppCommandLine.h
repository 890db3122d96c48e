// The program's command line: kept as text, split into words (an apostrophe or a
// double quote groups words up to the same mark) and checked for the run-mode words.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

using CVoskStringList = CVoskArray<VoskString>;

// Run-mode indices and their words.
enum : std::int32_t {
    RUNMODE_PROVIEW = 0,
    RUNMODE_CD_ROM = 1,
    RUNMODE_TOOL = 2,
    RUNMODE_TOOL_CD = 3,
    RUNMODE_PC = 4,
    RUNMODE_NONE = 5,
    RUNMODE_COUNT = 6,
};

// Replaces the kept command line and appends its words to the word list. A missing
// closing quote ends the split (the words found so far stay); a second run mode is
// reported. Reports never stop the program; returns how many were made.
std::int32_t ParseCommandLine(const char* text);

const VoskString& GetCommandLineText();
// The words of every command line parsed so far.
const CVoskStringList& GetCommandLineTokens();
// The last report of ParseCommandLine, empty when the last parse had none.
const VoskString& GetCommandLineReport();
// Empties the kept text, the words and the report (the end of the program does it).
void ClearCommandLine();

// The word of a run-mode index; any other index gives "NONE".
void GetRunModeName(VoskString& out, std::int32_t index);
// Appends one word to a list.
bool CommandLineStringsAdd(CVoskStringList& list, const VoskString& text);
