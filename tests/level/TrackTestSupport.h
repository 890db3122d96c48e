// Helpers of the race-track tests: saving and loading one scene-file object
// through memory, and rings of chunks laid out on a circle.
#pragma once

#include "engine/core/NiStream.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "support/MemoryBinaryStream.h"

#include <cmath>
#include <string>

namespace track_test {

inline void RegisterRecords()
{
    NiVoskWaypointsStreamable::RegisterStreamable();
    NiVoskChunkListStreamable::RegisterStreamable();
    NiVoskShadowSkinStreamable::RegisterStreamable();
}

inline std::string Save(NiObject* object)
{
    NiStream stream;
    stream.InsertObject(object);
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    const bool ok = stream.SaveToStream();
    stream.SetOutputStream(nullptr);
    return ok ? output.Written() : std::string();
}

inline NiPointer<NiObject> Load(const std::string& bytes)
{
    NiStream stream;
    MemoryBinaryStream input(bytes.data(), bytes.size());
    stream.SetInputStream(&input);
    const bool ok = stream.LoadFromStream();
    stream.SetInputStream(nullptr);
    return ok && stream.GetObjectCount() ? stream.GetObjectAt(0) : nullptr;
}

inline NiPoint3 RingPoint(int i, int count, float radius)
{
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    return NiPoint3(radius * std::cos(a), radius * std::sin(a), 0.0f);
}

// Chunks on a circle, numbered counter-clockwise, with their planes.
inline void MakeRing(CVoskRaceChunkSystem& system, int count, float radius)
{
    for (int i = 0; i < count; ++i)
        system.AddChunk(RingPoint(i, count, radius));
    system.ComputeChunkPlanes();
}

// Brute force: the chunk whose slab (in front of its plane, behind the next
// one's) holds the point; -1 when none or several do.
inline int SlabChunk(const CVoskRaceChunkSystem& system, const NiPoint3& p)
{
    int found = -1;
    for (int i = 0; i < system.GetChunkCount(); ++i) {
        const CVoskRaceChunk* c = system.GetChunk(i);
        const CVoskRaceChunk* n = system.GetChunk(system.WrapIndex(i, 1));
        if ((p - c->m_kOrigin).Dot(c->m_kNormal) >= 0.0f && (p - n->m_kOrigin).Dot(n->m_kNormal) < 0.0f) {
            if (found >= 0)
                return -1;
            found = i;
        }
    }
    return found;
}

} // namespace track_test
