// Contact of two moving triangles over a time step by sweeping each one's edges
// against the other (relative motion): the leaf-pair test of the box trees.
// Triangles are given as three pointers to their world vertices at the start
// of the step.
#pragma once

#include "engine/core/NiPoint3.h"

namespace NiTriangleSweep {

// Time and point of first contact of triangle A (moving with kVelA) and B
// (kVelB) within fTimeStep. Edges of A against B win ties.
bool FindTriangleContact(const NiPoint3* const apkA[3], const NiPoint3& kVelA, const NiPoint3* const apkB[3],
                         const NiPoint3& kVelB, float fTimeStep, float& fTime, NiPoint3& kPoint);

// Sweeps the edges of the moving triangle (velocity relative to the struck
// one) against the struck triangle; true when a hit earlier than fBestTime was
// found, which then replaces fBestTime and kBestPoint (a point in the struck
// triangle's start frame).
bool SweepTriangleEdges(const NiPoint3* const apkMoving[3], const NiPoint3* const apkStruck[3],
                        const NiPoint3& kVelocity, float fTimeStep, float& fBestTime, NiPoint3& kBestPoint);

// One edge (p, q) against the struck triangle with plane normal n (not unit)
// and constant n . w0.
bool SweepEdgeAgainstTriangle(const NiPoint3& kP, const NiPoint3& kQ, const NiPoint3* const apkStruck[3],
                              const NiPoint3& kNormal, float fConstant, const NiPoint3& kVelocity,
                              float fTimeStep, float& fBestTime, NiPoint3& kBestPoint);

// The piece that the plane cuts from the quadrilateral swept by edge (p, q):
// its two ends with their times (equal ends for a single crossing). False when
// the sweep does not reach the plane.
bool SweepEdgeAgainstPlane(float fTimeStep, const NiPoint3& kNormal, float fConstant,
                           const NiPoint3& kVelocity, const NiPoint3& kP, const NiPoint3& kQ, float& fTime0,
                           NiPoint3& kPoint0, float& fTime1, NiPoint3& kPoint1);

// Barycentric coordinates of a point in the triangle's plane: a for w0, b for
// w1, c = 1 - a - b. A zero-area triangle has none: all three come out -1.
void ComputeBarycentric(const NiPoint3& kW0, const NiPoint3& kW1, const NiPoint3& kW2, const NiPoint3& kPoint,
                        float afBary[3]);

} // namespace NiTriangleSweep
