// Bounding spheres: fitting to points, merging and placing with a transform.
#include "engine/core/NiBound.h"

#include "engine/core/NiTransform.h"

#include <cmath>

// The centre is that of the axis-aligned box, so the sphere reaches the farthest point but need
// not be the smallest possible.
void NiBound::ComputeFromPoints(int count, const NiPoint3* points)
{
    if (count <= 0 || !points) {
        m_kCenter = NiPoint3::ZERO;
        m_fRadius = 0.0f;
        return;
    }
    NiPoint3 minimum = points[0];
    NiPoint3 maximum = points[0];
    for (int i = 1; i < count; ++i) {
        const NiPoint3& p = points[i];
        // An else-if is enough: both limits start at the first point, so no value can be below the
        // minimum and above the maximum.
        if (p.x < minimum.x)
            minimum.x = p.x;
        else if (p.x > maximum.x)
            maximum.x = p.x;
        if (p.y < minimum.y)
            minimum.y = p.y;
        else if (p.y > maximum.y)
            maximum.y = p.y;
        if (p.z < minimum.z)
            minimum.z = p.z;
        else if (p.z > maximum.z)
            maximum.z = p.z;
    }
    m_kCenter = (minimum + maximum) * 0.5f;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i) {
        NiPoint3 d = points[i] - m_kCenter;
        float d2 = d.Dot(d);
        if (d2 > largest)
            largest = d2;
    }
    m_fRadius = std::sqrt(largest);
}

void NiBound::Merge(const NiBound& other)
{
    NiPoint3 d = m_kCenter - other.m_kCenter;
    float d2 = d.Dot(d);
    float r = other.m_fRadius - m_fRadius;
    float r2 = r * r;
    // The square r2 loses the sign of r, which tells which sphere is larger and so could enclose
    // the other.
    if (r >= 0.0f) {
        if (r2 >= d2) {
            *this = other; // the other encloses this one
            return;
        }
    } else if (r2 >= d2) {
        return; // this one encloses the other
    }
    float dist = std::sqrt(d2);
    // Radius 1 at x = 0 merged with radius 3 at x = 10 gives dist 10 and r = 2: centre 10 - 0.4 *
    // 10 = 6 and radius 7, covering -1 to 13. The guard avoids dividing by a near-zero dist.
    if (dist > 1e-6f)
        m_kCenter = other.m_kCenter + ((dist - r) / (2.0f * dist)) * d;
    m_fRadius = (dist + m_fRadius + other.m_fRadius) * 0.5f;
}

void NiBound::Transform(const NiBound& bound, const NiTransform& transform)
{
    m_kCenter = (transform.m_Rotate * bound.m_kCenter) * transform.m_fScale + transform.m_Translate;
    m_fRadius = bound.m_fRadius * transform.m_fScale;
}
