// The player's main settings file: the game keeps it in a folder of the
// player's ($XDG_CONFIG_HOME/<game>/), made from the data set's copy on the
// first start, so the data set itself is never written. Without a settings
// folder (tests, tools) the file stays beside the data set.
#pragma once

#include "foundation/VoskString.h"

// The player's settings folder, absolute with a closing '/'; empty: none.
void AppSetSettingsFolder(const VoskString& folder);
const VoskString& AppGetSettingsFolder();

// A folder of the player's own: $<variable>/<name>/ when that variable
// holds an absolute path, else $HOME/<underHome>/<name>/; empty when neither
// does (as "XDG_CONFIG_HOME" and ".config" for the settings).
VoskString AppUserFolder(const char* variable, const char* underHome, const char* name);

// $XDG_CONFIG_HOME/<name>/ when that variable holds an absolute path, else
// $HOME/.config/<name>/; empty when neither is set.
VoskString AppDefaultSettingsFolder(const char* name);

// The file name the main settings file has in the settings folder: the
// name in lower case.
VoskString AppSettingsFileName(const VoskString& iniName);

// Readies the main settings file named iniName in the settings folder: makes
// the folder, copies the data set's file there when the folder has none yet
// and mounts the folder under "config:"; out is the path to open. False when
// the folder cannot be made or mounted (the reason in error): the caller then
// reads the data set's copy and writes nothing.
bool AppPrepareSettingsFile(const VoskString& iniName, VoskString& out, VoskString& error);
