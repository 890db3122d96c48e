// Shared part of the track-record fuzz targets: a file either fails its load
// cleanly or gives records that save, load again and save to the same bytes.
#pragma once

#include "FuzzCommon.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "support/MemoryBinaryStream.h"

#include <cstdint>
#include <string>

// Saves an object through a memory stream; empty when the save is refused.
inline std::string FuzzSaveObject(NiObject* object)
{
    NiStream out;
    out.InsertObject(object);
    MemoryBinaryStream output;
    out.SetOutputStream(&output);
    const bool saved = out.SaveToStream();
    out.SetOutputStream(nullptr);
    return saved ? output.Written() : std::string();
}

// Loads the bytes a save gave; they must load, as one object.
inline NiPointer<NiObject> FuzzLoadSaved(const std::string& bytes)
{
    NiStream again;
    MemoryBinaryStream back(bytes.data(), bytes.size());
    again.SetInputStream(&back);
    FUZZ_CHECK(again.LoadFromStream() && again.GetObjectCount() == 1);
    again.SetInputStream(nullptr);
    return again.GetObjectAt(0);
}

// A saved record loads again and saves to the same bytes from then on (the
// first save may normalise: placeholders, absolute colour positions).
template <class Record, class Use>
int FuzzTrackRecord(const std::uint8_t* data, std::size_t size, Use use)
{
    NiStream stream;
    MemoryBinaryStream input(reinterpret_cast<const char*>(data), size);
    stream.SetInputStream(&input);
    const bool ok = stream.LoadFromStream();
    stream.SetInputStream(nullptr);
    if (!ok) {
        FUZZ_CHECK(stream.GetObjectCount() == 0);
        return 0;
    }
    for (unsigned int i = 0; i < stream.GetObjectCount(); ++i) {
        auto* record = NiDynamicCast<Record>(stream.GetObjectAt(i));
        if (!record)
            continue;
        const std::string first = FuzzSaveObject(record);
        if (!first.empty()) {
            NiPointer<NiObject> once = FuzzLoadSaved(first);
            const std::string second = FuzzSaveObject(once);
            FUZZ_CHECK(!second.empty());
            NiPointer<NiObject> twice = FuzzLoadSaved(second);
            FUZZ_CHECK(FuzzSaveObject(twice) == second);
        }
        use(record);
    }
    return 0;
}
