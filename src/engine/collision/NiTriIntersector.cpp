/*
 * Decides whether two triangles moving at constant velocity touch within a time step and, on
 * request, when and where. Set stores the pair relative to A, so that only B moves; Test and Find
 * then project both triangles on candidate axes and look for one that keeps them apart for the
 * whole step. Find also remembers the axis on which the gap closes last, with the projections
 * there, and ContactPoint reads the touching vertex, edge or face from them. Set must come before
 * either query, and the vertices and velocities must stay in place until it is done.
 */
#include "engine/collision/NiTriIntersector.h"

#include <cmath>

// Limit below which a product counts as zero, meaning parallel. It is applied to unnormalized
// products, so it is not an angle.
const float NiTriIntersector::ms_fEpsilon = 1e-5f;

namespace {

// Minimum and maximum of three values. The else-if is enough because a value below the minimum
// cannot also be above the maximum.
inline void Range(const float af[3], float& fMin, float& fMax)
{
    fMin = af[0];
    fMax = af[0];
    if (af[1] < fMin)
        fMin = af[1];
    else if (af[1] > fMax)
        fMax = af[1];
    if (af[2] < fMin)
        fMin = af[2];
    else if (af[2] > fMax)
        fMax = af[2];
}

// Indices of three values in ascending order.
inline void SortThree(const float af[3], int aiOrder[3])
{
    // Strict comparisons leave equal values in their present order. For {3, 1, 2} the first swap
    // gives 1, 0, the second step moves index 2 between them, and the order is 1, 2, 0.
    int i0 = 0, i1 = 1, i2 = 2;
    if (af[i1] < af[i0]) {
        const int t = i0;
        i0 = i1;
        i1 = t;
    }
    if (af[i2] < af[i1]) {
        const int t = i1;
        i1 = i2;
        i2 = t;
        if (af[i1] < af[i0]) {
            const int u = i0;
            i0 = i1;
            i1 = u;
        }
    }
    aiOrder[0] = i0;
    aiOrder[1] = i1;
    aiOrder[2] = i2;
}

// Point p lies inside the triangle (t0, t0 + f0, t0 + f1) of normal n = f0 x f1,
// judged in the triangle's plane by barycentric numerators against |n|^2.
inline bool InsideTriangle(const NiPoint3& p, const NiPoint3& kT0, const NiPoint3& kF0, const NiPoint3& kF1,
                           const NiPoint3& kN, float fNSqr)
{
    // With w = b f0 + g f1, the two products are b |n|^2 and g |n|^2, so no division is needed. An
    // offset of w along n drops out. For f0 (1,0,0), f1 (0,1,0) and w (0.25,0.5,0) they are 0.25
    // and 0.5, and the sum 0.75 <= 1 is inside; points on the border count as inside.
    const NiPoint3 w = p - kT0;
    const float fBeta = w.Cross(kF1).Dot(kN);
    const float fGamma = kF0.Cross(w).Dot(kN);
    return fBeta >= 0.0f && fGamma >= 0.0f && fBeta + fGamma <= fNSqr;
}

// Crossing of segments p + s d and x + r g in the plane of normal n; false for
// (near) parallel segments or when either parameter leaves [0, 1].
inline bool SegmentsCross(const NiPoint3& p, const NiPoint3& d, const NiPoint3& x, const NiPoint3& g,
                          const NiPoint3& n, float eps, float& s, float& r)
{
    // Crossing both sides of p + s d = x + r g with g removes r, and crossing with d removes s,
    // which is why both parameters share this denominator.
    const float fDenom = d.Cross(g).Dot(n);
    if (std::fabs(fDenom) <= eps)
        return false;
    const NiPoint3 kXP = x - p;
    s = kXP.Cross(g).Dot(n) / fDenom;
    r = kXP.Cross(d).Dot(n) / fDenom;
    return s >= 0.0f && s <= 1.0f && r >= 0.0f && r <= 1.0f;
}

// Vertex pairs of the three edges, lower index first.
constexpr int EDGE_VERTS[3][2] = {{0, 1}, {0, 2}, {1, 2}};

} // namespace

void NiTriIntersector::Set(const NiPoint3* pkA0, const NiPoint3* pkA1, const NiPoint3* pkA2,
                           const NiPoint3* pkVelA, const NiPoint3* pkB0, const NiPoint3* pkB1,
                           const NiPoint3* pkB2, const NiPoint3* pkVelB)
{
    // Only the addresses are kept; ContactPoint and its helpers read the vertices and velocities
    // through them again later.
    m_apkA[0] = pkA0;
    m_apkA[1] = pkA1;
    m_apkA[2] = pkA2;
    m_pkVelA = pkVelA;
    m_apkB[0] = pkB0;
    m_apkB[1] = pkB1;
    m_apkB[2] = pkB2;
    m_pkVelB = pkVelB;

    // All in A's frame: the offset from A's first vertex to B's, B's velocity relative to A, and
    // two edges of each triangle from its first vertex. A can then be treated as standing still.
    m_kD0 = *pkB0 - *pkA0;
    m_kV0 = *pkVelB - *pkVelA;
    m_kE0 = *pkA1 - *pkA0;
    m_kE1 = *pkA2 - *pkA0;
    m_kF0 = *pkB1 - *pkB0;
    m_kF1 = *pkB2 - *pkB0;
    m_uiAxis = AXIS_NONE;
}

void NiTriIntersector::ComputeNormals()
{
    // Working copies, because SeparatedInPlane changes them. The originals stay intact for a
    // further query and for EdgeEdge.
    m_kD = m_kD0;
    m_kV = m_kV0;
    // The normals are left unnormalized; lengths cancel in the comparisons, and the squared
    // lengths serve InsideTriangle as the scale of its numerators.
    m_kNA = m_kE0.Cross(m_kE1);
    m_kNB = m_kF0.Cross(m_kF1);
    m_fNASqr = m_kNA.Dot(m_kNA);
    m_fNBSqr = m_kNB.Dot(m_kNB);
    m_fNAF0 = m_kNA.Dot(m_kF0);
    m_fNAF1 = m_kNA.Dot(m_kF1);
    m_fNAD = m_kNA.Dot(m_kD);
    m_fNAV = m_kNA.Dot(m_kV);
    m_fE0NB = m_kE0.Dot(m_kNB);
    m_fE1NB = m_kE1.Dot(m_kNB);
    m_fNBD = m_kNB.Dot(m_kD);
    m_fNBV = m_kNB.Dot(m_kV);
}

// True when the projections stay apart for the whole step on one axis, which proves that the
// triangles do not touch. Intervals that just meet count as touching.
template <bool bFind>
bool NiTriIntersector::Separated(const float afA[3], const float afB[3], float fSpeed, unsigned int uiAxis)
{
    float fAMin, fAMax, fBMin, fBMax;
    Range(afA, fAMin, fAMax);
    Range(afB, fBMin, fBMax);

    float fEntry;
    bool bRight;
    if (fBMin > fAMax) {
        // Both ends move with the same speed, so a gap at the start and at the end means a gap
        // throughout. With A at [0, 1], B at [3, 4] and a step of 1, speed -1 leaves B's minimum
        // at 2, still apart; speed -4 takes it to -1, and the entry time is (1 - 3) / -4 = 0.5.
        if (fBMin + fSpeed * m_fTime > fAMax)
            return true;
        // Not separated after the step, so the speed is negative, never zero.
        fEntry = (fAMax - fBMin) / fSpeed;
        bRight = true;
    } else if (fBMax < fAMin) {
        if (fBMax + fSpeed * m_fTime < fAMin)
            return true;
        // Mirror case with B on the left: the speed must be positive here, so the division is
        // again by a nonzero value.
        fEntry = (fAMin - fBMax) / fSpeed;
        bRight = false;
    } else {
        return false;
    }

    // The triangles can touch only once every gap has closed, so the latest entry over the axes is
    // the contact time. On a tie the axis tested first stays. Axes that overlap from the start
    // return earlier and are not recorded, so AXIS_NONE afterwards means contact at time 0.
    if constexpr (bFind) {
        if (fEntry > m_fLatest) {
            m_fLatest = fEntry;
            m_uiAxis = uiAxis;
            m_bBRight = bRight;
            // The projections are those at the start, not at the entry time. That is enough, since
            // motion shifts a triangle's three values alike and keeps their order and ties.
            for (int k = 0; k < 3; k++) {
                m_afProjA[k] = afA[k];
                m_afProjB[k] = afB[k];
            }
        }
    } else {
        (void)fEntry;
        (void)bRight;
        (void)uiAxis;
    }
    return false;
}

template <bool bFind>
bool NiTriIntersector::SeparatedOnAxis(const NiPoint3& kAxis, unsigned int uiAxis)
{
    // A's first vertex is the origin of the frame and projects to 0; B's three values all carry
    // the offset between the first vertices.
    const float afA[3] = {0.0f, m_kE0.Dot(kAxis), m_kE1.Dot(kAxis)};
    const float fDL = m_kD.Dot(kAxis);
    const float afB[3] = {fDL, fDL + m_kF0.Dot(kAxis), fDL + m_kF1.Dot(kAxis)};
    return Separated<bFind>(afA, afB, m_kV.Dot(kAxis), uiAxis);
}

template <bool bFind>
bool NiTriIntersector::SeparatedInPlane()
{
    // Parallel planes: when they approach, take B to the moment they meet and
    // decide in the common plane, with each edge's perpendicular.
    if (std::fabs(m_fNAV) > ms_fEpsilon) {
        // Solves N_A . (D + t V) = 0, so an offset of 6 and a speed of -3 give t = 2. With the
        // velocity then zero, a gap on the axes below cannot close and answers separated at once,
        // and the axis recorded before remains the contact axis.
        m_kD = m_kD + m_kV * (-m_fNAD / m_fNAV);
        m_kV = NiPoint3::ZERO;
    }
    const NiPoint3 kF2 = m_kF1 - m_kF0;
    const NiPoint3 kE2 = m_kE1 - m_kE0;
    return SeparatedOnAxis<bFind>(m_kNB.Cross(m_kF0), AXIS_PLANE_B_FIRST) ||
           SeparatedOnAxis<bFind>(m_kNB.Cross(m_kF1), AXIS_PLANE_B_FIRST << 1) ||
           SeparatedOnAxis<bFind>(m_kNB.Cross(kF2), AXIS_PLANE_B_FIRST << 2) ||
           SeparatedOnAxis<bFind>(m_kNA.Cross(m_kE0), AXIS_PLANE_A_FIRST) ||
           SeparatedOnAxis<bFind>(m_kNA.Cross(m_kE1), AXIS_PLANE_A_FIRST << 1) ||
           SeparatedOnAxis<bFind>(m_kNA.Cross(kE2), AXIS_PLANE_A_FIRST << 2);
}

template <bool bFind>
bool NiTriIntersector::SeparatedOnEdgeAxes()
{
    // On e_i x f_j the projections of the triangles' own vertices reduce to the
    // normal-edge products already known: N_A . f_j and e_i . N_B.
    const NiPoint3 akE[3] = {m_kE0, m_kE1, m_kE1 - m_kE0};
    // The third edge is the difference of the other two, and so are its products with the normals.
    const NiPoint3 akF[3] = {m_kF0, m_kF1, m_kF1 - m_kF0};
    const float afNAF[3] = {m_fNAF0, m_fNAF1, m_fNAF1 - m_fNAF0};
    const float afENB[3] = {m_fE0NB, m_fE1NB, m_fE1NB - m_fE0NB};

    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // A triple product with a repeated edge is zero, and the others equal plus or minus
            // N_A . f_j for A and e_i . N_B for B. For i = 0, e0 lies on the zero and e1 gives
            // -N_A . f_j. The signs in both switches depend on the edge order above.
            const NiPoint3 kAxis = akE[i].Cross(akF[j]);
            const float fNAF = afNAF[j];
            float afA[3];
            afA[0] = 0.0f;
            switch (i) {
            case 0:
                afA[1] = 0.0f;
                afA[2] = -fNAF;
                break;
            case 1:
                afA[1] = fNAF;
                afA[2] = 0.0f;
                break;
            default:
                afA[1] = fNAF;
                afA[2] = fNAF;
                break;
            }
            const float fDL = m_kD.Dot(kAxis);
            const float fENB = afENB[i];
            float afB[3];
            afB[0] = fDL;
            switch (j) {
            case 0:
                afB[1] = fDL;
                afB[2] = fDL + fENB;
                break;
            case 1:
                afB[1] = fDL - fENB;
                afB[2] = fDL;
                break;
            default:
                afB[1] = fDL - fENB;
                afB[2] = fDL - fENB;
                break;
            }
            // Each edge pair has its own flag: i = 2 and j = 1 shift the first one by 7.
            if (Separated<bFind>(afA, afB, m_kV.Dot(kAxis), AXIS_EDGE_FIRST << (3 * i + j)))
                return true;
        }
    }
    return false;
}

template <bool bFind>
bool NiTriIntersector::TestAxes()
{
    // N_A: A projects to 0.
    {
        const float afA[3] = {0.0f, 0.0f, 0.0f};
        const float afB[3] = {m_fNAD, m_fNAD + m_fNAF0, m_fNAD + m_fNAF1};
        if (Separated<bFind>(afA, afB, m_fNAV, AXIS_NA))
            return true;
    }
    // N_B: B projects to N_B . D.
    {
        const float afA[3] = {0.0f, m_fE0NB, m_fE1NB};
        const float afB[3] = {m_fNBD, m_fNBD, m_fNBD};
        if (Separated<bFind>(afA, afB, m_fNBV, AXIS_NB))
            return true;
    }
    // For parallel planes every cross product of edges points along the common normal and would
    // separate nothing within the plane, so the in-plane axes take their place.
    const NiPoint3 kNormalCross = m_kNA.Cross(m_kNB);
    if (kNormalCross.Dot(kNormalCross) <= ms_fEpsilon)
        return SeparatedInPlane<bFind>();
    return SeparatedOnEdgeAxes<bFind>();
}

bool NiTriIntersector::Test(float fTime)
{
    m_fTime = fTime;
    ComputeNormals();
    return !TestAxes<false>();
}

bool NiTriIntersector::Find(float fTime, float& fIntrTime, NiPoint3& kIntrPt, unsigned char ucCalcNormals,
                            NiPoint3& kNormalA, NiPoint3& kNormalB)
{
    m_fTime = fTime;
    // Starting at 0 lets only gaps that close after the start be recorded; both fields must be
    // reset before the axes are tested.
    m_fLatest = 0.0f;
    m_uiAxis = AXIS_NONE;
    ComputeNormals();
    if (TestAxes<true>())
        return false;

    fIntrTime = m_fLatest;
    // Relies on the axis, side and projections that TestAxes has just recorded. The outputs are
    // written only when a contact is found.
    kIntrPt = ContactPoint(m_fLatest);
    if (ucCalcNormals) {
        // The normals follow each triangle's vertex order and are not turned towards the other
        // triangle.
        kNormalA = m_kNA;
        kNormalA.Normalize();
        kNormalB = m_kNB;
        kNormalB.Normalize();
    }
    return true;
}

// Tells which part of a triangle lies at one end of its projection: one extreme value is a vertex,
// two equal ones an edge, three a face. The values are compared exactly. At the maximum end, {0,
// 5, 5} gives the edge of vertices 1 and 2, and {2, 2, 2} the face.
NiTriIntersector::Touch NiTriIntersector::FindTouch(const float afProj[3], bool bMaxEnd)
{
    int aiOrder[3];
    SortThree(afProj, aiOrder);
    const float f0 = afProj[aiOrder[0]], f1 = afProj[aiOrder[1]], f2 = afProj[aiOrder[2]];

    Touch kTouch;
    int iA, iB;
    if (bMaxEnd) {
        if (f2 > f1) {
            kTouch.eFeature = FEATURE_VERTEX;
            kTouch.aiVertex[0] = kTouch.aiVertex[1] = aiOrder[2];
            return kTouch;
        }
        if (!(f1 > f0)) {
            kTouch.eFeature = FEATURE_FACE;
            return kTouch;
        }
        iA = aiOrder[1];
        iB = aiOrder[2];
    } else {
        if (f0 < f1) {
            kTouch.eFeature = FEATURE_VERTEX;
            kTouch.aiVertex[0] = kTouch.aiVertex[1] = aiOrder[0];
            return kTouch;
        }
        if (!(f1 < f2)) {
            kTouch.eFeature = FEATURE_FACE;
            return kTouch;
        }
        iA = aiOrder[0];
        iB = aiOrder[1];
    }
    kTouch.eFeature = FEATURE_EDGE;
    kTouch.aiVertex[0] = iA < iB ? iA : iB;
    kTouch.aiVertex[1] = iA < iB ? iB : iA;
    return kTouch;
}

NiPoint3 NiTriIntersector::ContactPoint(float t) const
{
    if (m_uiAxis == AXIS_NONE) {
        // Intersecting at the start: the centroid of the smaller triangle.
        const NiPoint3* const* apkTri = m_fNASqr <= m_fNBSqr ? m_apkA : m_apkB;
        // No velocity is added, because t is 0 when no axis was recorded.
        return (*apkTri[0] + *apkTri[1] + *apkTri[2]) * (1.0f / 3.0f);
    }

    // B to the right: A touches with its maximum end, B with its minimum end.
    const Touch kA = FindTouch(m_afProjA, m_bBRight);
    const Touch kB = FindTouch(m_afProjB, !m_bBRight);
    // A vertex pins the point down by itself, so vertices are tried before edges and faces. It is
    // moved by its own triangle's velocity to the contact time.
    if (kA.eFeature == FEATURE_VERTEX)
        return *m_apkA[kA.aiVertex[0]] + *m_pkVelA * t;
    if (kB.eFeature == FEATURE_VERTEX)
        return *m_apkB[kB.aiVertex[0]] + *m_pkVelB * t;
    if (kA.eFeature == FEATURE_EDGE)
        return kB.eFeature == FEATURE_EDGE ? EdgeEdge(kA, kB, t) : EdgeFace(kA, t);
    if (kB.eFeature == FEATURE_EDGE)
        return FaceEdge(kB, t);
    return FaceFace(t);
}

NiPoint3 NiTriIntersector::EdgeEdge(const Touch& kA, const Touch& kB, float t) const
{
    // Works with A at its start position and B shifted by the relative motion; A's own motion is
    // added only to the result.
    const NiPoint3& kStart = *m_apkA[kA.aiVertex[0]];
    const NiPoint3 kEdge = *m_apkA[kA.aiVertex[1]] - kStart;
    const NiPoint3 kRelMove = m_kV0 * t; // B's motion relative to A up to t
    const float fDenom = kEdge.Dot(m_kNB);

    if (std::fabs(fDenom) <= ms_fEpsilon) {
        // Edge parallel to B's plane: the start of the edges' overlap along A's edge.
        const float fU0 = (*m_apkB[kB.aiVertex[0]] + kRelMove - kStart).Dot(kEdge);
        const float fU1 = (*m_apkB[kB.aiVertex[1]] + kRelMove - kStart).Dot(kEdge);
        // The values are positions along A's edge times its squared length; only their order and
        // sign matter. If B's nearer end lies beyond A's start, the overlap begins there,
        // otherwise at A's start.
        const int iNear = fU1 < fU0 ? kB.aiVertex[1] : kB.aiVertex[0];
        const float fNear = fU1 < fU0 ? fU1 : fU0;
        if (fNear >= 0.0f)
            return *m_apkB[iNear] + *m_pkVelB * t;
        return kStart + *m_pkVelA * t;
    }

    // Where the line of A's edge meets B's plane, B taken at t relative to A.
    const float s = m_kNB.Dot(*m_apkB[0] + kRelMove - kStart) / fDenom;
    return kStart + kEdge * s + *m_pkVelA * t;
}

NiPoint3 NiTriIntersector::EdgeFace(const Touch& kA, float t) const
{
    // Both triangles only translate, so the face's edges and normal from Set still hold at time t
    // and only positions need moving.
    return EdgeAgainstFace(m_apkA, kA, *m_pkVelA * t, m_apkB, *m_pkVelB * t, m_kF0, m_kF1, m_kNB, m_fNBSqr);
}

NiPoint3 NiTriIntersector::FaceEdge(const Touch& kB, float t) const
{
    return EdgeAgainstFace(m_apkB, kB, *m_pkVelB * t, m_apkA, *m_pkVelA * t, m_kE0, m_kE1, m_kNA, m_fNASqr);
}

NiPoint3 NiTriIntersector::EdgeAgainstFace(const NiPoint3* const apkEdgeTri[3], const Touch& kEdge,
                                           const NiPoint3& kEdgeMove, const NiPoint3* const apkFaceTri[3],
                                           const NiPoint3& kFaceMove, const NiPoint3& kF0,
                                           const NiPoint3& kF1, const NiPoint3& kN, float fNSqr)
{
    // Looks for a point common to the edge and the face: first an end of the edge inside the face,
    // then a crossing with one of the face's borders.
    const NiPoint3 p = *apkEdgeTri[kEdge.aiVertex[0]] + kEdgeMove;
    const NiPoint3 q = *apkEdgeTri[kEdge.aiVertex[1]] + kEdgeMove;
    const NiPoint3 kT0 = *apkFaceTri[0] + kFaceMove;

    if (InsideTriangle(p, kT0, kF0, kF1, kN, fNSqr))
        return p;
    if (InsideTriangle(q, kT0, kF0, kF1, kN, fNSqr))
        return q;

    const NiPoint3 d = q - p;
    for (const auto& aiEdge : EDGE_VERTS) {
        const NiPoint3 x = *apkFaceTri[aiEdge[0]] + kFaceMove;
        const NiPoint3 g = *apkFaceTri[aiEdge[1]] + kFaceMove - x;
        float s, r;
        if (SegmentsCross(p, d, x, g, kN, ms_fEpsilon, s, r))
            return p + d * s;
    }
    // Neither an end inside nor a crossing: the middle of the edge.
    return (p + q) * 0.5f;
}

NiPoint3 NiTriIntersector::FaceFace(float t) const
{
    const NiPoint3 kMoveA = *m_pkVelA * t;
    const NiPoint3 kMoveB = *m_pkVelB * t;
    const NiPoint3 kA0 = *m_apkA[0] + kMoveA;

    NiPoint3 akB[3];
    for (int k = 0; k < 3; k++) {
        // Stored for all three vertices as the loop goes, because the edge search below needs them
        // when none lies inside A.
        akB[k] = *m_apkB[k] + kMoveB;
        if (InsideTriangle(akB[k], kA0, m_kE0, m_kE1, m_kNA, m_fNASqr))
            return akB[k];
    }

    for (const auto& aiEdgeB : EDGE_VERTS) {
        const NiPoint3& p = akB[aiEdgeB[0]];
        const NiPoint3 d = akB[aiEdgeB[1]] - p;
        for (const auto& aiEdgeA : EDGE_VERTS) {
            const NiPoint3 x = *m_apkA[aiEdgeA[0]] + kMoveA;
            const NiPoint3 g = *m_apkA[aiEdgeA[1]] + kMoveA - x;
            float s, r;
            // Here r runs along A's edge, so the returned point lies exactly on that edge, in A's
            // plane.
            if (SegmentsCross(p, d, x, g, m_kNA, ms_fEpsilon, s, r))
                return x + g * r;
        }
    }
    // With no vertex of B inside A and no edges crossing, the case left for touching faces is A
    // lying within B, where a vertex of A is a shared point.
    return kA0;
}
