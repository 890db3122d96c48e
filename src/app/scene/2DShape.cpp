// 2D convex shape.
#include "app/scene/2DShape.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"

#include <cmath>
#include <cstdio>

namespace {

// Holds a convex outline as planes whose normals point inwards, plus a box and a sphere, and tests
// points against it. ReadFromIni takes what the text supplies and leaves a bit in m_uiStatus for
// each part it lacks; AddPoints supplies outline points, and Finish builds the flagged parts from
// them. ContainsPoint uses the box and the planes, so it is meant to follow a complete read or
// Finish.
NiPoint3 Unit(NiPoint3 v)
{
    v.Normalize();
    return v;
}

bool Similar(const NiPlane& a, const NiPlane& b)
{
    const NiPoint3& n = a.GetNormal();
    const NiPoint3& m = b.GetNormal();
    // The normals must agree within 0.05 in each component, so for unit normals a plane and its
    // reverse are not similar.
    if (std::fabs(n.x - m.x) >= 0.05f || std::fabs(n.y - m.y) >= 0.05f || std::fabs(n.z - m.z) >= 0.05f)
        return false;
    const float difference = std::fabs(a.GetConstant() - b.GetConstant());
    const float larger = std::fmax(std::fabs(a.GetConstant()), std::fabs(b.GetConstant()));
    return difference < 1.01f * larger || difference < 1.0f;
}

} // namespace

C2DShape::C2DShape() = default;

C2DShape::~C2DShape() = default;

bool C2DShape::ReadFromNode(NiObject* node, bool removeText)
{
    CVoskIniFakeFile ini(VoskString("2DShape"), VoskString(GetNodeUserTextPtr(node)));
    // The object lives on the stack and ends with this scope; the reference taken here is not
    // given back.
    ini.AddRef();
    const bool complete = ReadFromIni(ini);
    if (complete && removeText)
        RemoveStringExtraData(node, false);
    return complete;
}

bool C2DShape::ReadFromIni(const CVoskIniFile& ini)
{
    const CVoskIniSection* section = ini.FindSection("Planes");
    if (!section) {
        // With all bits set, Finish builds the planes, the box and the sphere.
        m_uiStatus = 0xFFFFFFFFu;
        return false;
    }
    // No plane count can equal -1, so a section without a "Count" entry is reported as incomplete.
    int expected = -1;
    int planes = 0;
    bool box = false;
    bool sphere = false;
    for (std::uint32_t i = 0; i < section->GetEntryCount(); ++i) {
        const CVoskIniEntry* entry = section->GetEntryAt(i);
        const VoskString key = entry->GetKey();
        const VoskString value = entry->GetValue();
        float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // A key starting with a digit marks a plane line; the number itself is not used, and
        // planes are stored in entry order.
        if (key.GetLength() > 0 && key[0] >= '0' && key[0] <= '9') {
            // A plane line missing numbers is left out, and the count then
            // tells that the planes are incomplete.
            if (std::sscanf(value.GetChars(), "%f, %f, %f, %f", &v[0], &v[1], &v[2], &v[3]) == 4) {
                m_kPlanes.Add(NiPlane(NiPoint3(v[0], v[1], v[2]), v[3]));
                ++planes;
            }
        } else if (VoskCompareText(key.GetChars(), "Count", 0) == 0) {
            expected = value.ToInt();
        } else if (VoskCompareText(key.GetChars(), "BBox", 0) == 0) {
            if (std::sscanf(value.GetChars(), "%f, %f, %f, %f", &v[0], &v[1], &v[2], &v[3]) == 4) {
                // The text gives both X limits before the Y limits, as in "-10, 10, -5, 5".
                m_fMinX = v[0];
                m_fMaxX = v[1];
                m_fMinY = v[2];
                m_fMaxY = v[3];
                box = true;
            }
        } else if (VoskCompareText(key.GetChars(), "WB", 0) == 0) {
            if (std::sscanf(value.GetChars(), "%f, %f, %f, %f", &v[0], &v[1], &v[2], &v[3]) == 4) {
                m_kSphere.SetCenterAndRadius(NiPoint3(v[0], v[1], v[2]), v[3]);
                sphere = true;
            }
        }
    }
    // For example, "Count" 4 with three readable planes, a box and no "WB" gives 0x1 | 0x2 = 0x3.
    m_uiStatus = 0;
    if (planes != expected)
        m_uiStatus |= PLANES_INCOMPLETE;
    if (!box)
        m_uiStatus |= BOX_MISSING;
    if (!sphere)
        m_uiStatus |= SPHERE_MISSING;
    return m_uiStatus == 0;
}

void C2DShape::AddPoints(const NiPoint3* points, std::uint32_t count, bool invalidate)
{
    for (std::uint32_t i = 0; points && i < count; ++i)
        m_kPoints.Add(points[i]);
    // Without invalidate the status stays as it was, so after a complete read Finish does not use
    // the new points.
    if (invalidate)
        m_uiStatus = 0xFFFFFFFFu;
}

void C2DShape::ComputeBox()
{
    // The points alone span the box; a box read earlier does not take part.
    m_fMinX = 1e12f;
    m_fMaxX = -1e12f;
    m_fMinY = 1e12f;
    m_fMaxY = -1e12f;
    // Without points the box stays inverted, with its minimum above its maximum, and ContainsPoint
    // turns ordinary points away.
    for (const NiPoint3& p : m_kPoints) {
        m_fMinX = std::fmin(m_fMinX, p.x);
        m_fMaxX = std::fmax(m_fMaxX, p.x);
        m_fMinY = std::fmin(m_fMinY, p.y);
        m_fMaxY = std::fmax(m_fMaxY, p.y);
    }
}

bool C2DShape::HasSimilarPlane(const NiPlane& plane) const
{
    for (const NiPlane& p : m_kPlanes) {
        if (Similar(p, plane))
            return true;
    }
    return false;
}

bool C2DShape::AddPlane(const NiPlane& plane)
{
    if (HasSimilarPlane(plane))
        return false;
    const NiPoint3& n = plane.GetNormal();
    for (const NiPoint3& p : m_kPoints) {
        // A point behind the plane by 0.01 or more rules it out; the slack keeps the points the
        // plane was drawn through from failing by rounding.
        if (n.x * p.x + n.y * p.y - plane.GetConstant() <= -0.01f)
            return false;
    }
    m_kPlanes.Add(plane);
    return true;
}

// Tries the vertical plane through each pair of points and keeps those with all points on the
// inner side. Every pair is checked against every point, so the work grows with the cube of the
// point count.
void C2DShape::BuildPlanes()
{
    const std::uint32_t count = m_kPoints.GetSize();
    if (count <= 8)
        return;
    const std::uint32_t before = m_kPlanes.GetSize();
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t j = i + 1; j < count; ++j) {
            const NiPoint3& a = m_kPoints[i];
            const NiPoint3& b = m_kPoints[j];
            // Points above one another give no direction in XY, and normalizing their difference
            // would be meaningless.
            if (std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f)
                continue;
            const NiPoint3 d = Unit(NiPoint3(a.x - b.x, a.y - b.y, 0.0f));
            // The direction turned a quarter in XY: for a = (0, 0) and b = (10, 0), d is (-1, 0)
            // and n is (0, 1), so points with positive y lie inside. If the others have negative
            // y, the reversed plane below fits instead.
            const NiPoint3 n = Unit(NiPoint3(d.y, -d.x, 0.0f));
            const NiPlane plane(n, n.Dot(a));
            bool inside = true;
            for (const NiPoint3& p : m_kPoints) {
                if (n.Dot(p) - plane.GetConstant() <= -0.01f) {
                    inside = false;
                    break;
                }
            }
            if (inside && !HasSimilarPlane(plane))
                m_kPlanes.Add(plane);
            else
                AddPlane(NiPlane(-n, (-n).Dot(a)));
        }
    }
    // Fewer than four new planes are not taken as an outline: the whole list is emptied, and
    // ContainsPoint then decides by the box alone.
    if (m_kPlanes.GetSize() - before < 4)
        m_kPlanes.RemoveAll();
}

// The points are freed last because all three builders read them.
void C2DShape::Finish(bool freePoints)
{
    if (m_uiStatus & BOX_MISSING)
        ComputeBox();
    if (m_uiStatus & PLANES_INCOMPLETE)
        BuildPlanes();
    if ((m_uiStatus & SPHERE_MISSING) && !m_kPoints.IsEmpty())
        m_kSphere.ComputeFromPoints(static_cast<int>(m_kPoints.GetSize()), m_kPoints.GetData());
    if (freePoints)
        m_kPoints.RemoveAll(true);
    m_uiStatus = 0;
}

bool C2DShape::ContainsPoint(const NiPoint3& point, float margin) const
{
    // A positive margin widens the shape: with a maximum X of 10 and a margin of 2, x = 11.5
    // passes the box. With margin 0 a point on the box edge passes, but one exactly on a plane
    // does not.
    if (point.x < m_fMinX - margin || point.y < m_fMinY - margin || point.x > m_fMaxX + margin ||
        point.y > m_fMaxY + margin)
        return false;
    for (const NiPlane& plane : m_kPlanes) {
        if (plane.Distance(point) <= -margin)
            return false;
    }
    return true;
}
