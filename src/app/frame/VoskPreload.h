// Preload: fills caches in batches from a list file ("Batch%d" sections of
// numbered entries), one batch per call, so a loading screen can show
// progress between batches.
#pragma once

#include "foundation/VoskObject.h"
#include "foundation/VoskString.h"

class CVoskIniSection;

class CVoskPreload : public CVoskObjectVirtualNoCopy {
public:
    CVoskPreload() = default;

    // Loads the file at path into the cache that destination names.
    virtual void HandleEntry(const VoskString& path, const VoskString& destination,
                             const VoskString& parameter, int& errors) = 0;
    // The path of a file in a folder of the data.
    virtual VoskString ResolvePath(const VoskString& fileName, const VoskString& folder);

    // Cursor below 0: counts the batches into the cursor and returns whether
    // there are any. Otherwise runs batch `cursor`, advances the cursor and
    // returns whether batches remain.
    bool Load(const char* listPath, int& cursor);

    // Runs the entries of one batch section.
    void RunSection(const CVoskIniSection& section, int& errors);

    // A file name or folder from the list: no "..", no absolute path, no
    // drive or prefix.
    static bool IsSafeDataName(const VoskString& name);
};
