// The settings the game starts with when its main settings file cannot be
// read (damaged, and the data set's copy damaged or missing too): the
// start-up modes, the language and the fonts the menus draw their texts
// with. The content maker writes the same values into the data set's
// korvu04.ini, so a game without readable settings starts as one with the
// data set's own: the full menus, English texts, every label drawn.
#pragma once

#include <span>

class CVoskIniFile;

struct SAppStartUpSetting {
    const char* pcSection;
    const char* pcKey;
    const char* pcValue;
};

// The settings in the order the data set's file holds them.
std::span<const SAppStartUpSetting> AppStartUpSettings();

// Adds every start-up setting the file lacks, in memory; keys it holds stay
// as they are.
void AppAddStartUpSettings(CVoskIniFile& settings);
