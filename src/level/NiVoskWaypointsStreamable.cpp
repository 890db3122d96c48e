// The waypoint scene-file record (see NiVoskWaypointsStreamable.h).
#include "level/NiVoskWaypointsStreamable.h"

#include "engine/core/NiStream.h"
#include "level/VoskWaypointSystem.h"

#include <cstring>
#include <unordered_map>

// Loads and saves waypoints as fixed records of eleven 32-bit words, and owns the objects until
// TakeWaypoints hands them over. Reading builds the linked graph in one pass: Slot grows the array
// with default waypoints, so a link can point at a waypoint whose own record comes later. Once all
// records are in, the left and right chains are checked for loops; a record out of range or a loop
// fails the stream and empties the collection. Writing turns the pointers back into numbers.
NiImplementTypeRecord(NiVoskWaypointsStreamable, NiAVObject);

NiVoskWaypointsStreamable::NiVoskWaypointsStreamable() = default;

NiVoskWaypointsStreamable::~NiVoskWaypointsStreamable() { DeleteWaypoints(); }

NiObject* NiVoskWaypointsStreamable::CreateObject() { return new NiVoskWaypointsStreamable(); }

void NiVoskWaypointsStreamable::RegisterStreamable()
{
    NiStream::RegisterLoader("NiVoskWaypointsStreamable", &NiVoskWaypointsStreamable::CreateObject);
}

void NiVoskWaypointsStreamable::DeleteWaypoints()
{
    for (CVoskGameObjectWaypoint* w : m_aWaypoints)
        delete w;
    m_aWaypoints.RemoveAll(true);
}

bool NiVoskWaypointsStreamable::AddWaypoint(CVoskGameObjectWaypoint* waypoint)
{
    // On false, for a null or when the array cannot grow, nothing was stored and the caller still
    // owns the waypoint.
    return waypoint && m_aWaypoints.Add(waypoint) != nullptr;
}

void NiVoskWaypointsStreamable::TakeWaypoints(CVoskArray<CVoskGameObjectWaypoint*>& out)
{
    // Only pointers are copied. Clearing the array without deleting is what moves the ownership,
    // since the destructor deletes whatever is still listed.
    out = m_aWaypoints;
    m_aWaypoints.RemoveAll(true);
}

CVoskGameObjectWaypoint* NiVoskWaypointsStreamable::Slot(std::int32_t number)
{
    // With 2 waypoints held, Slot(5) adds indices 2 to 5 and returns the last. The number must not
    // be negative: the cast would turn -1 into 4294967295 and the loop would run until memory
    // ends.
    while (m_aWaypoints.GetSize() <= static_cast<std::uint32_t>(number)) {
        auto* fresh = new CVoskGameObjectWaypoint;
        if (!m_aWaypoints.Add(fresh)) {
            delete fresh;
            return nullptr;
        }
    }
    return m_aWaypoints[static_cast<std::uint32_t>(number)];
}

void NiVoskWaypointsStreamable::ReadFromStream(NiStream& stream)
{
    NiAVObject::ReadFromStream(stream);
    DeleteWaypoints();
    std::int32_t count = 0;
    if (!stream.ReadArray(&count, 1))
        return;
    if (count < 0) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "waypoint record '%s': negative count %d",
                    GetName() ? GetName() : "", count);
        return;
    }
    // Records are read one at a time, so a count larger than the data ends
    // the load as truncated before any memory is spent on it.
    for (std::int32_t r = 0; r < count; ++r) {
        std::int32_t words[11];
        if (!stream.ReadArray(words, 11) || stream.HasFailed())
            return;
        const std::int32_t number = words[0];
        auto inRange = [](std::int32_t n) { return n >= -1 && n <= kMaxNumber; };
        // Words 7 to 10 are the links. All are checked before Slot is called, so a bad number
        // cannot grow the array past 32768 entries. The chunk may use the whole signed 16-bit
        // range.
        if (!inRange(number) || !inRange(words[7]) || !inRange(words[8]) || !inRange(words[9]) ||
            !inRange(words[10]) || words[3] < -32768 || words[3] > 32767) {
            stream.Fail(NiStream::ERROR_BAD_RECORD,
                        "waypoint record '%s': record %d names a waypoint or chunk outside the 16-bit range",
                        GetName() ? GetName() : "", r);
            DeleteWaypoints();
            return;
        }
        // A record numbered -1 has no slot and is skipped, though its other words had to pass the
        // range check.
        if (number == -1)
            continue;
        // The waypoint may already exist, made by an earlier link to it. A repeated number lands
        // on the same object and the later record's values win.
        CVoskGameObjectWaypoint* w = Slot(number);
        if (!w) {
            stream.Fail(NiStream::ERROR_BAD_RECORD, "waypoint record: no memory");
            DeleteWaypoints();
            return;
        }
        w->m_sNumber = static_cast<std::int16_t>(number);
        w->m_usFlags = static_cast<std::uint16_t>(words[1] & CVoskGameObjectWaypoint::WT_MASK);
        // Only the low byte counts, read as signed: both 255 and -1 give -1, so the sign-extended
        // word that WriteToStream stores comes back unchanged.
        w->m_cRoad = static_cast<std::int8_t>(static_cast<std::uint8_t>(words[2] & 0xFF));
        w->m_sChunk = static_cast<std::int16_t>(words[3]);
        float position[3];
        static_assert(sizeof(position) == 3 * sizeof(std::int32_t));
        // The three words hold float bit patterns, so the bits are copied, not converted from
        // integers.
        std::memcpy(position, &words[4], sizeof(position));
        w->m_kPosition = NiPoint3(position[0], position[1], position[2]);
        // This order must match words 7 to 10 here and in WriteToStream.
        CVoskGameObjectWaypoint** links[4] = {&w->m_pkNext, &w->m_pkLeft, &w->m_pkRight, &w->m_pkPrev};
        for (int k = 0; k < 4; ++k) {
            const std::int32_t target = words[7 + k];
            // Slot may grow the array, but the waypoints themselves stay put.
            *links[k] = target < 0 ? nullptr : Slot(target);
            if (target >= 0 && !*links[k]) {
                stream.Fail(NiStream::ERROR_BAD_RECORD, "waypoint record: no memory");
                DeleteWaypoints();
                return;
            }
        }
    }
    // Walking left or right across the road must end: no waypoint may be its
    // own neighbour, and no chain of one side may close on itself.
    for (int side = 0; side < 2; ++side) {
        // Only the side links are tested; next and prev may form a circuit.
        const CVoskGameObjectWaypoint* bad = FindSideCycle(side == 0);
        if (bad) {
            stream.Fail(
                NiStream::ERROR_BAD_RECORD, "waypoint record '%s': waypoint %d's %s links lead back to it",
                GetName() ? GetName() : "", static_cast<int>(bad->m_sNumber), side == 0 ? "left" : "right");
            DeleteWaypoints();
            return;
        }
    }
}

const CVoskGameObjectWaypoint* NiVoskWaypointsStreamable::FindSideCycle(bool left) const
{
    // Each waypoint has at most one link per side: every walk is a chain that
    // ends or runs into a loop. Waypoints are stamped with the walk that first
    // reached them, so each is visited once.
    std::unordered_map<const CVoskGameObjectWaypoint*, std::uint32_t> stamp;
    stamp.reserve(m_aWaypoints.GetSize());
    std::uint32_t walk = 0;
    for (const CVoskGameObjectWaypoint* start : m_aWaypoints) {
        ++walk;
        for (const CVoskGameObjectWaypoint* w = start; w; w = left ? w->m_pkLeft : w->m_pkRight) {
            auto [it, fresh] = stamp.try_emplace(w, walk);
            if (!fresh) {
                // With links A to B to C to B, walk 1 stamps all three and meets B again under its
                // own stamp, so B is on the loop. An older stamp means an earlier walk already
                // followed the rest of the chain to its end, so this walk can stop.
                if (it->second == walk)
                    return w;
                break;
            }
        }
    }
    return nullptr;
}

void NiVoskWaypointsStreamable::WriteToStream(NiStream& stream) const
{
    NiAVObject::WriteToStream(stream);
    stream.Write(static_cast<std::int32_t>(m_aWaypoints.GetSize()));
    // A missing link is written as -1, which reading turns back into null.
    auto numberOf = [](const CVoskGameObjectWaypoint* w) -> std::int32_t { return w ? w->m_sNumber : -1; };
    for (const CVoskGameObjectWaypoint* w : m_aWaypoints) {
        std::int32_t words[11];
        // The number comes from the waypoint, not from its array index, and it decides the slot on
        // the next load.
        words[0] = w->m_sNumber;
        words[1] = w->m_usFlags;
        words[2] = w->m_cRoad;
        words[3] = w->m_sChunk;
        const float position[3] = {w->m_kPosition.x, w->m_kPosition.y, w->m_kPosition.z};
        std::memcpy(&words[4], position, sizeof(position));
        words[7] = numberOf(w->m_pkNext);
        words[8] = numberOf(w->m_pkLeft);
        words[9] = numberOf(w->m_pkRight);
        words[10] = numberOf(w->m_pkPrev);
        stream.WriteArray(words, 11);
    }
}
