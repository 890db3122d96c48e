// Collision of triangle geometry: the ray-triangle test shared by the
// geometry's ray query and the collision-tree leaves, and the triangle loops
// behind the geometry's collision queries (the queries themselves are
// members of NiTriBasedGeom, defined with this code).
#pragma once

#include "engine/core/NiPoint3.h"

class NiAVObject;
class NiTriBasedGeom;
struct NiCollisionContact;

// Ray origin + t dir (t >= 0) against the triangle (p0, p1, p2). Rays nearly
// parallel to the plane miss; a triangle seen from behind is hit only when
// bFrontOnly is false. On a hit: the point, t, and the barycentric weights u
// of p1 and v of p2.
bool IntersectRayTriangle(const NiPoint3& kOrigin, const NiPoint3& kDir, const NiPoint3& kP0,
                          const NiPoint3& kP1, const NiPoint3& kP2, bool bFrontOnly, NiPoint3& kPoint,
                          float& fT, float& fU, float& fV);

// Does any triangle of A touch any triangle of B over the step? Every pair
// is tested, from the world triangles and world velocities.
bool FindTrianglePairContact(NiTriBasedGeom* pkA, NiTriBasedGeom* pkB, float fTime);

// Every touching pair of triangles of A and B fills the contact record (time,
// point, A's normal as normal 0, B's as normal 1) and runs the callbacks; 1
// when a callback asked to stop, else 0.
int FindTrianglePairContacts(NiTriBasedGeom* pkA, NiTriBasedGeom* pkB, float fTime,
                             NiCollisionContact& kContact);

// The triangles of pkTris against the collision volume of pkVolume through
// the installed triangle-volume routines, with the callbacks for each
// contact. bTrisAreObject0 tells which side of the record the triangles are
// (their normal goes there). 0 when the object has no volume or no routine
// is installed for its kind.
int FindTriangleVolumeContacts(NiTriBasedGeom* pkTris, NiAVObject* pkVolume, float fTime,
                               NiCollisionContact& kContact, bool bTrisAreObject0);

// Installs the collision trees into triangle geometry. Runs at start-up;
// code that replaced them (tests) calls it to put them back.
void NiInstallCollisionTrees();
