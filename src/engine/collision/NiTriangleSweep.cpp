/*
 * Finds when and where two moving triangles touch by sweeping the edges of each against the other,
 * with velocities made relative so that the struck triangle stands still. Each edge sweeps a
 * parallelogram; its cut with the struck plane is a segment with a time at both ends, which is
 * then clipped to the triangle by barycentric coordinates. The best time and point pass by
 * reference through all three edges, so the time must be set before the first one.
 * FindTriangleContact runs both directions, keeps the smaller time and moves the point back into
 * world space.
 */
#include "engine/collision/NiTriangleSweep.h"

#include <cmath>

namespace NiTriangleSweep {

namespace {
constexpr float NO_HIT_TIME = 3.4028235e38f;

// Opposite signs or a zero end: the side reaches the plane.
inline bool Straddles(float fA, float fB) { return (fA <= 0.0f && fB >= 0.0f) || (fA >= 0.0f && fB <= 0.0f); }
} // namespace

namespace {

// The parts of the barycentric solve that depend on the triangle only, so a
// triangle struck by several edges is prepared once.
struct BarycentricFrame {
    // Each later field is computed from earlier ones, and members are initialised in declaration
    // order, so this order must stay.
    NiPoint3 kW2, kV0, kV1;
    float fD00, fD01, fD11, fDenom, fInvDenom;

    // fDenom equals the squared length of kV0 x kV1. With perpendicular sides of 3 and 4 it is 9 *
    // 16 - 0 = 144, the square of twice the area.
    BarycentricFrame(const NiPoint3& kW0, const NiPoint3& kW1, const NiPoint3& kW2In)
        : kW2(kW2In), kV0(kW0 - kW2In), kV1(kW1 - kW2In), fD00(kV0.Dot(kV0)), fD01(kV0.Dot(kV1)),
          fD11(kV1.Dot(kV1)), fDenom(fD00 * fD11 - fD01 * fD01),
          fInvDenom(fDenom != 0.0f ? 1.0f / fDenom : 0.0f)
    {
    }

    void Compute(const NiPoint3& kPoint, float afBary[3]) const
    {
        if (fDenom != 0.0f) {
            const NiPoint3 kVP = kPoint - kW2;
            const float fDP0 = kVP.Dot(kV0);
            const float fDP1 = kVP.Dot(kV1);
            const float a = (fD11 * fDP0 - fD01 * fDP1) * fInvDenom;
            const float b = (fD00 * fDP1 - fD01 * fDP0) * fInvDenom;
            // A tiny fDenom can overflow its inverse; the result then takes the zero-area path,
            // where -1 at both ends makes SweepEdge reject the edge.
            if (std::isfinite(a) && std::isfinite(b)) {
                afBary[0] = a;
                afBary[1] = b;
                afBary[2] = 1.0f - a - b;
                return;
            }
        }
        // Zero area: nothing lies inside.
        afBary[0] = afBary[1] = afBary[2] = -1.0f;
    }
};

bool SweepEdge(const NiPoint3& kP, const NiPoint3& kQ, const BarycentricFrame& kFrame,
               const NiPoint3& kNormal, float fConstant, const NiPoint3& kVelocity, float fTimeStep,
               float& fBestTime, NiPoint3& kBestPoint);

} // namespace

void ComputeBarycentric(const NiPoint3& kW0, const NiPoint3& kW1, const NiPoint3& kW2, const NiPoint3& kPoint,
                        float afBary[3])
{
    BarycentricFrame(kW0, kW1, kW2).Compute(kPoint, afBary);
}

namespace {

inline bool PlanePiece(float fTimeStep, const NiPoint3& kNormal, float fConstant, const NiPoint3& kVelocity,
                       const NiPoint3& kP, const NiPoint3& kQ, float& fTime0, NiPoint3& kPoint0,
                       float& fTime1, NiPoint3& kPoint1)
{
    // Signed distances of the sweep's corners: p and q at the start, then
    // p + d and q + d at the end of the step.
    const NiPoint3 kMove = kVelocity * fTimeStep;
    // The normal is not unit, so these distances are scaled by its length. Only their signs and
    // ratios are used, which the scale leaves alone.
    const float fDistP = kNormal.Dot(kP) - fConstant;
    const float fDistQ = kNormal.Dot(kQ) - fConstant;
    const float fDistMove = kNormal.Dot(kMove);
    const float afDist[4] = {fDistP, fDistQ, fDistP + fDistMove, fDistQ + fDistMove};
    if ((afDist[0] > 0.0f && afDist[1] > 0.0f && afDist[2] > 0.0f && afDist[3] > 0.0f) ||
        (afDist[0] < 0.0f && afDist[1] < 0.0f && afDist[2] < 0.0f && afDist[3] < 0.0f))
        return false; // the whole sweep lies on one side

    const NiPoint3 akCorner[4] = {kP, kQ, kP + kMove, kQ + kMove};
    const float afTime[4] = {0.0f, 0.0f, fTimeStep, fTimeStep};

    // Sides in order: edge at the start, path of p, path of q, edge at the end.
    static constexpr int s_aiSide[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
    float afHitTime[2];
    NiPoint3 akHit[2];
    int iHits = 0;
    // With distances 2 and 4 and a move of -4 the corners are at 2, 4, -2 and 0: p crosses halfway
    // through the step and q reaches the plane at its end, giving ends at 0.5 and 1 step.
    for (const auto& aiSide : s_aiSide) {
        const int i0 = aiSide[0], i1 = aiSide[1];
        const float fD0 = afDist[i0], fD1 = afDist[i1];
        // Overwrites a hit already stored: distances 1, 0, 1, 0 first record q's start corner,
        // then the path of q replaces it with both of its ends. It also keeps 0 / 0 out of the
        // division below.
        if (fD0 == 0.0f && fD1 == 0.0f) {
            // The side lies in the plane: it is the piece.
            afHitTime[0] = afTime[i0];
            akHit[0] = akCorner[i0];
            afHitTime[1] = afTime[i1];
            akHit[1] = akCorner[i1];
            iHits = 2;
            break;
        }
        if (!Straddles(fD0, fD1))
            continue;
        const float s = fD0 / (fD0 - fD1);
        afHitTime[iHits] = afTime[i0] + (afTime[i1] - afTime[i0]) * s;
        akHit[iHits] = akCorner[i0] + (akCorner[i1] - akCorner[i0]) * s;
        if (++iHits == 2)
            break;
    }

    // Reached when the distances are NaN: they fail every comparison, so neither the one-side test
    // above nor Straddles accepts them.
    if (iHits == 0)
        return false;
    if (iHits == 1) {
        afHitTime[1] = afHitTime[0];
        akHit[1] = akHit[0];
    }
    fTime0 = afHitTime[0];
    kPoint0 = akHit[0];
    fTime1 = afHitTime[1];
    kPoint1 = akHit[1];
    return true;
}

} // namespace

bool SweepEdgeAgainstPlane(float fTimeStep, const NiPoint3& kNormal, float fConstant,
                           const NiPoint3& kVelocity, const NiPoint3& kP, const NiPoint3& kQ, float& fTime0,
                           NiPoint3& kPoint0, float& fTime1, NiPoint3& kPoint1)
{
    return PlanePiece(fTimeStep, kNormal, fConstant, kVelocity, kP, kQ, fTime0, kPoint0, fTime1, kPoint1);
}

bool SweepEdgeAgainstTriangle(const NiPoint3& kP, const NiPoint3& kQ, const NiPoint3* const apkStruck[3],
                              const NiPoint3& kNormal, float fConstant, const NiPoint3& kVelocity,
                              float fTimeStep, float& fBestTime, NiPoint3& kBestPoint)
{
    const BarycentricFrame kFrame(*apkStruck[0], *apkStruck[1], *apkStruck[2]);
    return SweepEdge(kP, kQ, kFrame, kNormal, fConstant, kVelocity, fTimeStep, fBestTime, kBestPoint);
}

namespace {

bool SweepEdge(const NiPoint3& kP, const NiPoint3& kQ, const BarycentricFrame& kFrame,
               const NiPoint3& kNormal, float fConstant, const NiPoint3& kVelocity, float fTimeStep,
               float& fBestTime, NiPoint3& kBestPoint)
{
    float fT0, fT1;
    NiPoint3 kP0, kP1;
    if (!PlanePiece(fTimeStep, kNormal, fConstant, kVelocity, kP, kQ, fT0, kP0, fT1, kP1))
        return false;

    float afB0[3], afB1[3];
    kFrame.Compute(kP0, afB0);
    // Equal ends share one solve. A point outside then has the same negative coordinate at both
    // ends and is rejected before the division.
    if (kP1 == kP0) {
        for (int k = 0; k < 3; k++)
            afB1[k] = afB0[k];
    } else {
        kFrame.Compute(kP1, afB1);
    }

    float fHitTime;
    NiPoint3 kHit;
    int iOut = -1;
    for (int k = 0; k < 3; k++) {
        if (afB0[k] < 0.0f) {
            iOut = k;
            break;
        }
    }
    if (iOut < 0) {
        // The first end lies inside.
        fHitTime = fT0;
        kHit = kP0;
    } else {
        // Enter through the side where that coordinate becomes 0; the other
        // two must not be negative there.
        if (afB1[iOut] < 0.0f)
            return false;
        // The start is negative and the end is not, so the divisor is below zero and s stays
        // within 0 and 1. From -1 to 3, s = -1 / -4 = 0.25.
        const float s = afB0[iOut] / (afB0[iOut] - afB1[iOut]);
        for (int k = 0; k < 3; k++) {
            if (k != iOut && afB0[k] + (afB1[k] - afB0[k]) * s < 0.0f)
                return false;
        }
        fHitTime = s * fT1 + (1.0f - s) * fT0;
        kHit = kP0 + (kP1 - kP0) * s;
    }

    // Written as a negation so that a NaN time is rejected as well; an equal time keeps the
    // earlier edge's point.
    if (!(fHitTime < fBestTime))
        return false;
    fBestTime = fHitTime;
    kBestPoint = kHit;
    return true;
}

} // namespace

bool SweepTriangleEdges(const NiPoint3* const apkMoving[3], const NiPoint3* const apkStruck[3],
                        const NiPoint3& kVelocity, float fTimeStep, float& fBestTime, NiPoint3& kBestPoint)
{
    const NiPoint3& kW0 = *apkStruck[0];
    const NiPoint3 kNormal = (*apkStruck[1] - kW0).Cross(*apkStruck[2] - kW0);
    const float fConstant = kNormal.Dot(kW0);

    const BarycentricFrame kFrame(kW0, *apkStruck[1], *apkStruck[2]);

    static constexpr int s_aiEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool bHit = false;
    // No early exit: a later edge may hit sooner, and fBestTime from one edge is the limit for the
    // next.
    for (const auto& aiEdge : s_aiEdge) {
        if (SweepEdge(*apkMoving[aiEdge[0]], *apkMoving[aiEdge[1]], kFrame, kNormal, fConstant, kVelocity,
                      fTimeStep, fBestTime, kBestPoint))
            bHit = true;
    }
    return bHit;
}

bool FindTriangleContact(const NiPoint3* const apkA[3], const NiPoint3& kVelA, const NiPoint3* const apkB[3],
                         const NiPoint3& kVelB, float fTimeStep, float& fTime, NiPoint3& kPoint)
{
    float fTimeA = NO_HIT_TIME;
    NiPoint3 kPointA = NiPoint3::ZERO;
    // If A moves at 3 and B at 1 along x, A's edges sweep at 2 past a resting B; the times are the
    // same in both frames.
    const bool bHitA = SweepTriangleEdges(apkA, apkB, kVelA - kVelB, fTimeStep, fTimeA, kPointA);

    float fTimeB = NO_HIT_TIME;
    NiPoint3 kPointB = NiPoint3::ZERO;
    const bool bHitB = SweepTriangleEdges(apkB, apkA, kVelB - kVelA, fTimeStep, fTimeB, kPointB);

    if (!bHitA && !bHitB)
        return false;
    // The point was found on the struck triangle at its start position:
    // advance it with that triangle's own velocity.
    if (bHitA && (!bHitB || fTimeA <= fTimeB)) {
        fTime = fTimeA;
        kPoint = kPointA + kVelB * fTimeA;
    } else {
        fTime = fTimeB;
        kPoint = kPointB + kVelA * fTimeB;
    }
    return true;
}

} // namespace NiTriangleSweep
