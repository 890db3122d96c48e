// Where the application's files are: the data-path rule that turns a name and a
// folder kind into a path, the opening of settings files by kind, and the
// mounting of the resource archive and the program folder under "file:".
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFile;

// The frame's rule (kinds compare without case): "root" keeps the name;
// "bitmaps", "nif" and "ini" lie in "data/bitmaps/", "data/nif/", "data/ini/";
// any other kind K in "data/" + K + "/".
void AppResolveDataPath(VoskString& out, const VoskString& name, const char* kind);

// The application's path for a name of a kind (the game's own folders first);
// the frame's rule when no application is running.
void AppGetDataPath(VoskString& out, const VoskString& name, const char* kind);
// Installed by the application while it runs: its own path rule.
using AppDataPathResolver = void (*)(VoskString& out, const VoskString& name, const char* kind);
void AppSetDataPathResolver(AppDataPathResolver resolver);

// The settings file of that name and kind, counted (an empty file when it is
// missing, to be filled and saved).
void OpenIniFile(CVoskRCPtr<CVoskIniFile>& out, const VoskString& name, const char* kind);

// Registers the locations of "file:" for the platform mode, in search order:
// modes 0 and 2 the folder "host0:./" then the archive "host0:./<name>.img";
// 1 and 3 the archive "cdrom0:\<name>.img" then the folder "cdrom0:\", writing
// refused; 4 the folder ".\" then the archive ".\<name>.img"; others nothing.
// A missing archive is left out. Returns the number of locations registered.
int AppMountResources(std::uint32_t platformMode, const VoskString& archiveName);
