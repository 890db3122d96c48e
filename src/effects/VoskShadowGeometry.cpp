// Triangle clip against plane runs, the projected quad's rectangle and the
// nearest point of a triangle.
#include "effects/VoskShadowGeometry.h"

#include <cmath>

namespace {

bool Append(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c, CVoskShadowClipOutput& out)
{
    // The room is checked before anything is written, so a triangle goes in whole or not at all.
    // With a capacity of 6 and 3 used, one more just fits.
    if (out.m_uiUsed + 3 > out.m_uiCapacity)
        return false;
    NiPoint3* v = out.m_pkVertices + out.m_uiUsed;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    out.m_uiUsed += 3;
    return true;
}

// Stretches the axis until its horizontal length reaches the minimum, leaving z alone. With a
// minimum of 0.75, (0.3, 0.4, z) has length 0.5 and is scaled by 1.5 to (0.45, 0.6, z).
NiPoint3 HorizontalAtLeast(const NiPoint3& axis, float minimum, const NiPoint3& fallback)
{
    const float squared = axis.x * axis.x + axis.y * axis.y;
    if (squared >= minimum * minimum)
        return axis;
    if (squared <= 1e-12f)
        return NiPoint3(fallback.x * minimum, fallback.y * minimum, axis.z);
    const float scale = minimum / std::sqrt(squared);
    return NiPoint3(axis.x * scale, axis.y * scale, axis.z);
}

} // namespace

// Each call handles the plane at first and passes the surviving pieces on to the next; vertices
// are stored at the last plane only. True means that nothing was lost for lack of room, even if
// nothing was inside.
bool ShadowClipTriangle(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c, const NiPlane* planes,
                        std::int32_t count, std::int32_t first, CVoskShadowClipOutput& out)
{
    // An empty run of planes therefore appends nothing, rather than the unclipped triangle.
    if (first >= count)
        return true;
    const NiPlane& plane = planes[first];
    const bool last = first == count - 1;
    const NiPoint3* v[3] = {&a, &b, &c};
    float d[3];
    int cls[3];
    bool anyFront = false, anyBack = false;
    for (int i = 0; i < 3; ++i) {
        d[i] = plane.m_kNormal.Dot(*v[i]) - plane.m_fConstant;
        cls[i] = d[i] >= kShadowClipEpsilon ? 1 : (d[i] <= -kShadowClipEpsilon ? -1 : 0);
        anyFront = anyFront || cls[i] > 0;
        anyBack = anyBack || cls[i] < 0;
    }
    // Vertices lying on the plane do not count as inside, so a triangle that merely touches it or
    // lies in it is dropped.
    if (!anyBack)
        return true; // wholly outside
    // With no vertex in front there is nothing to cut, and the triangle passes on unsplit.
    if (!anyFront)
        return last ? Append(a, b, c, out) : ShadowClipTriangle(a, b, c, planes, count, first + 1, out);

    NiPoint3 p[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const NiPoint3& va = *v[i];
        const NiPoint3& vb = *v[j];
        // Each edge adds its end vertex if that is kept, and a cut point where it crosses the
        // plane. For distances 1, -1, -1 the edges give the cut at 0.5 and b, then c, then the
        // second cut: four points in order.
        if (cls[i] < 1 && cls[j] < 1) {
            p[n++] = vb;
        } else if (cls[i] == 1 && cls[j] == -1) {
            // The two distances have opposite signs and each is at least the epsilon in size, so
            // the divisor cannot be zero.
            p[n++] = va + (vb - va) * (d[i] / (d[i] - d[j]));
            p[n++] = vb;
        } else if (cls[i] == -1 && cls[j] == 1) {
            p[n++] = va + (vb - va) * (d[i] / (d[i] - d[j]));
        } else if (cls[i] == 1 && cls[j] == 0) {
            p[n++] = vb;
        }
        if (n > 4)
            n = 4; // a triangle against one plane gives at most four points
    }
    if (n < 3)
        return true;
    if (!last) {
        // A quadrilateral is split as a fan from p[0], into 0 1 2 and 0 2 3. A full output in the
        // first half stops the second from being tried.
        if (!ShadowClipTriangle(p[0], p[1], p[2], planes, count, first + 1, out))
            return false;
        return n == 4 ? ShadowClipTriangle(p[0], p[2], p[3], planes, count, first + 1, out) : true;
    }
    // With 3 used and a capacity of 8, a quadrilateral would need 9, so neither half is stored.
    // Without the flag the first half would go in and only the second would fail.
    if (n == 4 && out.m_bWholeQuads && out.m_uiUsed + 6 > out.m_uiCapacity)
        return false;
    if (!Append(p[0], p[1], p[2], out))
        return false;
    return n == 4 ? Append(p[0], p[2], p[3], out) : true;
}

void ComputeShadowQuadFrame(const NiMatrix3& rotation, const NiPoint3& translation,
                            const NiPoint3& centreOffset, float width, float length,
                            CVoskShadowQuadFrame& frame)
{
    NiPoint3 x, y, z;
    rotation.GetColumn(0, x);
    rotation.GetColumn(1, y);
    rotation.GetColumn(2, z);
    const NiPoint3 up(0.0f, 0.0f, 1.0f);
    // An object lying on its back is oriented by its down axis.
    const NiPoint3 direction = y.z <= 0.9f ? y : -z;
    // An axis pointing straight up would give a zero cross product here, hence the other choice of
    // direction above. The direction (0, 1, 0) gives side (1, 0, 0) and forward (0, 1, 0).
    frame.m_kSide = direction.UnitCross(up);
    frame.m_kForward = up.UnitCross(frame.m_kSide);
    // Side and forward are the fallbacks for these two calls, so they must be computed first.
    x = HorizontalAtLeast(x, 0.75f, frame.m_kSide);
    y = HorizontalAtLeast(y, 0.5f, frame.m_kForward);
    frame.m_kCentre = translation + rotation * centreOffset;
    const NiPoint3& p = frame.m_kCentre;
    // The planes form opposite pairs with outward normals, so the inside is negative for all four,
    // as ShadowClipTriangle expects. The normals are horizontal, so the height of the offset
    // points has no effect.
    frame.m_akPlanes[0] = NiPlane(frame.m_kSide, p + x * (width * 0.5f));
    frame.m_akPlanes[1] = NiPlane(-frame.m_kSide, p - x * (width * 0.5f));
    frame.m_akPlanes[2] = NiPlane(frame.m_kForward, p + y * (length * 0.5f));
    frame.m_akPlanes[3] = NiPlane(-frame.m_kForward, p - y * (length * 0.5f));
}

NiPoint3 ClosestPointOnTriangle(const NiPoint3& p, const NiPoint3& a, const NiPoint3& b, const NiPoint3& c)
{
    // Voronoi regions of the vertices, edges and face in turn.
    const NiPoint3 ab = b - a, ac = c - a, ap = p - a;
    // Both projections are non-positive when p lies behind a along both edges, which makes a
    // itself the nearest point.
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const NiPoint3 bp = p - b;
    const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // This equals the squared length of ab, so it is zero only for coinciding corners. With a
        // at the origin, b = (4, 0, 0) and p = (1, -2, 0), d1 = 4 and d3 = -12, giving 4 / 16 and
        // the point (1, 0, 0).
        const float denom = d1 - d3;
        return denom != 0.0f ? a + ab * (d1 / denom) : a;
    }
    const NiPoint3 cp = p - c;
    const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float denom = d2 - d6;
        return denom != 0.0f ? a + ac * (d2 / denom) : a;
    }
    const float va = d3 * d6 - d5 * d4;
    // The same test for the edge from b to c, with the fraction measured from b.
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        const float denom = (d4 - d3) + (d5 - d6);
        return denom != 0.0f ? b + (c - b) * ((d4 - d3) / denom) : b;
    }
    const float sum = va + vb + vc;
    if (sum == 0.0f)
        return a; // degenerate triangle
    // Here p projects inside the face. The areas become weights for b and c, and a implicitly gets
    // 1 - v - w.
    const float v = vb / sum, w = vc / sum;
    return a + ab * v + ac * w;
}
