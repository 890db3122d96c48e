// What the application frame asks of the game's data manager: loading and
// releasing the game data, the current language's name and the tracks' folders.
// The data manager of the game data derives from it; the frame owns one.
#pragma once

#include "foundation/VoskObject.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CAppDataManagerBase : public CVoskObjectVirtualNoCopy {
public:
    CAppDataManagerBase() = default;

    // Loads the fixed database and the game data; sets the loaded flag.
    virtual void Init() { m_bLoaded = true; }
    // Releases them; clears the loaded flag.
    virtual void Shutdown() { m_bLoaded = false; }
    bool IsLoaded() const { return m_bLoaded; }

    // Name of the current language, the folder of language-dependent files.
    virtual VoskString GetLanguageName() const { return VoskString(); }

    // Tracks in table order: the track file name (ends in ".opt") and folder.
    virtual std::uint32_t GetTrackCount() const { return 0; }
    virtual bool GetTrack(std::uint32_t index, VoskString& fileName, VoskString& folder) const;

protected:
    bool m_bLoaded = false;
};
