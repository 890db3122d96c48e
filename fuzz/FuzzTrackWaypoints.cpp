// Scene files holding waypoint records: clean failure or records that round
// trip and feed a waypoint system whose searches and link reversal hold.
#include "FuzzTrackRecord.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/VoskWaypointSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    NiVoskWaypointsStreamable::RegisterStreamable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzTrackRecord<NiVoskWaypointsStreamable>(data, size, [](NiVoskWaypointsStreamable* record) {
        CVoskArray<CVoskGameObjectWaypoint*> taken;
        // FuzzTrackRecord calls this after its save and load comparisons, so whatever taking the
        // waypoints does to the record cannot upset them.
        record->TakeWaypoints(taken);
        CVoskRCPtr<CVoskWaypointSystem> system = new CVoskWaypointSystem;
        system->AdoptWaypoints(taken);
        for (std::uint32_t i = 0; i < system->GetCount(); ++i) {
            CVoskGameObjectWaypoint* w = system->GetAt(i);
            // A waypoint's number is its index in the system, or -1, and those with -1 get no turn
            // radii. The index is narrowed to 16 bits in the same way as the number.
            FUZZ_CHECK(w->m_sNumber == -1 || w->m_sNumber == static_cast<std::int16_t>(i));
            if (w->m_sNumber != -1)
                w->ComputeTurnRadii(nullptr);
        }
        // GetAt(0) needs at least one waypoint, while the linking below also runs on an empty
        // system.
        if (system->GetCount()) {
            system->FindNearestWaypoint(NiPoint3(1, 2, 3), system->GetAt(0), 0);
            system->FindNearestWaypointAll(NiPoint3(1, 2, 3), -1);
        }
        system->LinkByNumbers();
    });
}
