// Scene files holding physics surface records: a file either fails its load or
// gives records whose images save and load again equal, and whose surfaces
// become bodies of a world that steps them to finite poses.
#include "FuzzTrackRecord.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "support/MemoryBinaryStream.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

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
    // A file may list the same record as a top object more than once; its
    // surfaces are handed to the world on the first visit, so each record is
    // checked once.
    std::set<const NiVoskPhysicsStreamable*> visited;
    for (unsigned int i = 0; i < stream.GetObjectCount(); ++i) {
        auto* record = NiDynamicCast<NiVoskPhysicsStreamable>(stream.GetObjectAt(i));
        if (!record || !visited.insert(record).second)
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
        // Each surface the game would build from the record goes into a
        // world as a body and is stepped: a pose that is not finite, or a
        // crash or hang on the way, is a finding.
        CPhysicalWorldManager world;
        FUZZ_CHECK(world.SetUp(1.0f / 60.0f));
        for (std::uint32_t e = 0; e < record->GetEntryCount(); ++e) {
            auto* surface = new CPhysicalSurface(&world);
            surface->SetName(record->GetEntry(e)->m_kName);
            if (!surface->SetCompactSurface(record->TakeEntryData(e))) {
                delete surface;
                continue;
            }
            surface = world.RegisterSurface(surface);
            CPhysicalObjectTemplate t;
            t.m_pkSurface = surface;
            t.m_fMass = 10.0f;
            t.m_bCollisionDetection = true;
            t.m_bStartActive = true;
            if (CPhysicalObject* body = world.CreateObject("RealObject", t, NiPoint3(0, 0, 0))) {
                for (int step = 0; step < 3; ++step)
                    world.Simulate(1.0f / 60.0f);
                body->FetchMotionState();
                const NiPoint3& p = body->GetPosition();
                FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            }
        }
        world.Shutdown();
    }
    return 0;
}
