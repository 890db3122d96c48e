// A flat, unmovable floor for tests, benchmarks and fuzz targets that put
// cars on the ground: a square soup of that half-size at height 0.
#pragma once

#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"

inline CPhysicalObject* AddFlatFloor(CPhysicalWorldManager* world, float half)
{
    CPhysicalSurface* floor =
        world->BuildCompactSurface(VoskString("floor"), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
    floor->BeginSoup();
    floor->AddSoupTriangle(NiPoint3(-half, -half, 0), NiPoint3(half, -half, 0), NiPoint3(half, half, 0));
    floor->AddSoupTriangle(NiPoint3(-half, -half, 0), NiPoint3(half, half, 0), NiPoint3(-half, half, 0));
    floor->EndSoup(false);
    CPhysicalObjectTemplate t;
    t.m_pkSurface = floor;
    t.m_bUnmovable = true;
    t.m_bCollisionDetection = true;
    return world->CreateObject("MapObject", t, NiPoint3(0, 0, 0));
}
