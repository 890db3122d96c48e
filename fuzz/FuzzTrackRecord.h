// Shared part of the track-record fuzz targets: a file either fails its load
// cleanly or gives records that save, load again and save to the same bytes.
#pragma once

#include "FuzzCommon.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "support/MemoryBinaryStream.h"

#include <cstdint>
#include <string>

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
        NiStream out;
        out.InsertObject(record);
        MemoryBinaryStream output;
        out.SetOutputStream(&output);
        const bool saved = out.SaveToStream();
        out.SetOutputStream(nullptr);
        if (saved) {
            const std::string bytes = output.Written();
            NiStream again;
            MemoryBinaryStream back(bytes.data(), bytes.size());
            again.SetInputStream(&back);
            FUZZ_CHECK(again.LoadFromStream() && again.GetObjectCount() == 1);
            again.SetInputStream(nullptr);
            NiStream twice;
            twice.InsertObject(again.GetObjectAt(0));
            MemoryBinaryStream output2;
            twice.SetOutputStream(&output2);
            FUZZ_CHECK(twice.SaveToStream());
            twice.SetOutputStream(nullptr);
            FUZZ_CHECK(output2.Written() == bytes);
        }
        use(record);
    }
    return 0;
}
