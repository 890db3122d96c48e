// A flat, unmovable floor for tests, benchmarks and fuzz targets that put
// cars on the ground: a square soup of that half-size at height 0.
#pragma once

#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"

// A flat, unmovable road of square tiles of that size (two triangles each)
// over [x0, x1] x [y0, y1] at height 0, as a track's mesh is made: bodies
// sliding on it cross the seams between the triangles.
inline CPhysicalObject* AddTiledFloor(CPhysicalWorldManager* world, float x0, float x1, float y0, float y1,
                                      float tile, const char* name = "tiles")
{
    CPhysicalSurface* floor =
        world->BuildCompactSurface(VoskString(name), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
    floor->BeginSoup();
    for (float x = x0; x < x1; x += tile)
        for (float y = y0; y < y1; y += tile) {
            floor->AddSoupTriangle(NiPoint3(x, y, 0), NiPoint3(x + tile, y, 0),
                                   NiPoint3(x + tile, y + tile, 0));
            floor->AddSoupTriangle(NiPoint3(x, y, 0), NiPoint3(x + tile, y + tile, 0),
                                   NiPoint3(x, y + tile, 0));
        }
    floor->EndSoup(false);
    CPhysicalObjectTemplate t;
    t.m_pkSurface = floor;
    t.m_bUnmovable = true;
    t.m_bCollisionDetection = true;
    return world->CreateObject("MapObject", t, NiPoint3(0, 0, 0));
}

// One tile: two triangles over [-half, half] in x and y.
inline CPhysicalObject* AddFlatFloor(CPhysicalWorldManager* world, float half)
{
    return AddTiledFloor(world, -half, half, -half, half, 2.0f * half, "floor");
}
