// The scene-file record that carries a track's waypoints ("WaypointCollection").
//
// Record data after the base object: i32 record count, then per record eleven
// 32-bit words: number, flags, road, chunk, x, y, z (floats), next, left,
// right, prev (waypoint numbers or -1). A waypoint lives at the array index of
// its number; numbers and links lie in -1 .. 32767.
#pragma once

#include "engine/scene/NiAVObject.h"
#include "foundation/VoskArray.h"

#include <cstdint>

class CVoskGameObjectWaypoint;

class NiVoskWaypointsStreamable : public NiAVObject {
public:
    NiDeclareTypeRecord;

    static constexpr std::int32_t kMaxNumber = 32767;
    static constexpr std::uint32_t kRecordBytes = 44;

    NiVoskWaypointsStreamable();
    ~NiVoskWaypointsStreamable() override;

    static NiObject* CreateObject();
    static void RegisterStreamable();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject*) const override { return false; }

    std::uint32_t GetCount() const { return m_aWaypoints.GetSize(); }
    CVoskGameObjectWaypoint* GetAt(std::uint32_t i) const { return m_aWaypoints[i]; }
    // Takes a waypoint for writing; the record owns it from then on. Its
    // links must point to waypoints of this record.
    bool AddWaypoint(CVoskGameObjectWaypoint* waypoint);
    // Hands every waypoint over to the caller; the record holds none after.
    void TakeWaypoints(CVoskArray<CVoskGameObjectWaypoint*>& out);

private:
    void DeleteWaypoints();
    // The waypoint at the number's index, the array grown with default
    // waypoints as needed; null when memory runs out.
    CVoskGameObjectWaypoint* Slot(std::int32_t number);
    // A waypoint on a loop of left (or right) links, or null when every walk ends.
    const CVoskGameObjectWaypoint* FindSideCycle(bool left) const;

    CVoskArray<CVoskGameObjectWaypoint*> m_aWaypoints;
};
