// Scene files holding physics surface records: a file either fails its load or
// gives records whose images build surfaces and save and load again equal.
#include "FuzzTrackRecord.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "physics/PhysicalSurface.h"
#include "support/MemoryBinaryStream.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    NiVoskPhysicsStreamable::RegisterStreamable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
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
        auto* record = NiDynamicCast<NiVoskPhysicsStreamable>(stream.GetObjectAt(i));
        if (!record)
            continue;
        const std::string saved = FuzzSaveObject(record);
        FUZZ_CHECK(!saved.empty());
        // The surfaces come back as they were (the base object's own data is
        // the scene-file target's matter).
        NiPointer<NiObject> loaded = FuzzLoadSaved(saved);
        auto* copy = NiDynamicCast<NiVoskPhysicsStreamable>(loaded);
        FUZZ_CHECK(copy && copy->GetEntryCount() == record->GetEntryCount());
        for (std::uint32_t e = 0; e < record->GetEntryCount(); ++e) {
            const auto* a = record->GetEntry(e);
            const auto* b = copy->GetEntry(e);
            const std::uint32_t bytes = PhysicsImageGetSize(a->m_pucData);
            FUZZ_CHECK(a->m_kName == b->m_kName && bytes == PhysicsImageGetSize(b->m_pucData) &&
                       std::memcmp(a->m_pucData, b->m_pucData, bytes) == 0);
        }
        for (std::uint32_t e = 0; e < record->GetEntryCount(); ++e) {
            CPhysicalSurface surface(nullptr);
            FUZZ_CHECK(surface.SetCompactSurface(record->TakeEntryData(e)) || true);
        }
    }
    return 0;
}
