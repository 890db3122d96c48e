// Camera: world axes, frustum planes and the world-to-clip matrix, the
// projection questions, the overlay arrays and the process-wide camera list.
#include "engine/render/NiCamera.h"

#include "engine/render/NiRenderer.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/NiScreenTexture.h"
#include "engine/scene/NiNode.h"

#include <cmath>

// Turns a camera's world transform and frustum into the data that culling and projection use.
// UpdateWorldTransform reads the three axes from the rotation, then rebuilds the six planes and
// the world-to-clip matrix; the projection and classification methods only read these results. A
// change to the frustum or the axes therefore takes effect when the planes and matrix are computed
// again, which FitNearFarToBound, LookAt and FlipAxes do themselves. The constructor enters each
// camera in a process-wide list and the destructor takes it out.
NiImplementTypeRecord(NiCamera, NiAVObject);

namespace {

// Every camera, not counted; built on first use and freed at exit.
NiTArray<NiCamera*>& CameraList()
{
    // A static inside the function exists by the time the first camera asks for it, even when that
    // camera is itself built during static initialisation.
    static NiTArray<NiCamera*> s_kList(1, 1);
    return s_kList;
}

// Unit length; shorter than 1e-6 becomes the zero vector.
NiPoint3 Normalize(const NiPoint3& v)
{
    float length = std::sqrt(v.SqrLength());
    if (length < 1e-6f)
        return NiPoint3::ZERO;
    return v * (1.0f / length);
}

// One matrix row times the point, with w taken as 1.
float Row(const float (&row)[4], const NiPoint3& p)
{
    return row[0] * p.x + row[1] * p.y + row[2] * p.z + row[3];
}

// Smallest w that is divided by; a point at or below it counts as behind the camera.
constexpr float MIN_W = 0.00001f;

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

} // namespace

NiCamera::NiCamera()
    : m_kWorldDir(NiPoint3::UNIT_X), m_kWorldUp(NiPoint3::UNIT_Y),
      m_kWorldRight(NiPoint3::UNIT_Z), m_kPort{0.0f, 1.0f, 1.0f, 0.0f}, m_kScreenPolygons(5, 5),
      m_kScreenTextures(5, 5), m_uiPlaneCount(FRUSTUM_PLANES), m_uiPlaneState(0),
      m_uiActivePlanes(FRUSTUM_PLANES), m_fLODAdjust(1.0f)
{
    // A camera under a node adds nothing to the node's bound.
    m_ucCollisionSwitch = static_cast<std::uint8_t>(m_ucCollisionSwitch & ~SWITCH_VISUAL);
    // Fills the axes, planes and matrix from the starting transform, so that a camera is usable
    // before its first scene update.
    UpdateWorldTransform();
    m_kWorldBound.m_kCenter = m_kWorld.m_Translate;
    NiTArray<NiCamera*>& list = CameraList();
    list.SetAtGrow(list.GetSize(), this);
}

NiCamera::~NiCamera()
{
    // The list holds plain pointers, so an entry left behind would dangle and SetRendererForAll
    // would call through it.
    NiTArray<NiCamera*>& list = CameraList();
    for (unsigned int i = 0; i < list.GetSize(); ++i) {
        if (list.GetAt(i) == this) {
            list.RemoveAt(i);
            break;
        }
    }
    m_kScreenPolygons.RemoveAll();
    m_kScreenTextures.RemoveAll();
    m_spRenderer = nullptr;
    m_spScene = nullptr;
}

NiObject* NiCamera::CreateObject() { return new NiCamera; }

// ---------------------------------------------------------------------------
// World data

void NiCamera::UpdateWorldTransform()
{
    // The base must run first: the axes are columns of the world rotation it brings up to date,
    // and the planes and matrix are built from the axes.
    NiAVObject::UpdateWorldTransform();
    m_kWorld.m_Rotate.GetColumn(0, m_kWorldDir);
    m_kWorld.m_Rotate.GetColumn(1, m_kWorldUp);
    m_kWorld.m_Rotate.GetColumn(2, m_kWorldRight);
    ComputePlanes();
    ComputeWorldToClip();
}

// Only the centre follows the camera; the radius is left as it is.
void NiCamera::UpdateWorldBound() { m_kWorldBound.m_kCenter = m_kWorld.m_Translate; }

// Builds the planes with their normals pointing into the frustum, so a positive distance means
// inside. Left, right, top and bottom are slopes, that is offsets at distance 1 along the view
// direction. With D, U, R as the x, y, z axes and left = -0.5, the left normal is (D - 0.5 R) x U
// = (0.5, 0, 1) before scaling, and a point straight ahead lies on its positive side.
void NiCamera::ComputePlanes()
{
    const NiPoint3& P = m_kWorld.m_Translate;
    const NiPoint3& D = m_kWorldDir;
    const NiPoint3& U = m_kWorldUp;
    const NiPoint3& R = m_kWorldRight;
    const NiFrustum& f = m_kFrustum;

    m_akPlanes[NEAR_PLANE] = NiPlane(D, P + f.m_fNear * D);
    m_akPlanes[FAR_PLANE] = NiPlane(-D, P + f.m_fFar * D);
    // With mirrored axes the cross products point outwards: turn them in. A
    // mirrored frustum (left right of right, or top below bottom) turns its
    // pair of planes once more.
    float inward = D.Cross(U).Dot(R) < 0.0f ? -1.0f : 1.0f;
    float inwardX = f.m_fRight < f.m_fLeft ? -inward : inward;
    float inwardY = f.m_fTop < f.m_fBottom ? -inward : inward;
    // The four side planes all pass through the camera position, so P serves as their point.
    m_akPlanes[LEFT_PLANE] = NiPlane(inwardX * Normalize((D + f.m_fLeft * R).Cross(U)), P);
    m_akPlanes[RIGHT_PLANE] = NiPlane(inwardX * Normalize((D + f.m_fRight * R).Cross(-U)), P);
    m_akPlanes[TOP_PLANE] = NiPlane(inwardY * Normalize((D + f.m_fTop * U).Cross(R)), P);
    m_akPlanes[BOTTOM_PLANE] = NiPlane(inwardY * Normalize((D + f.m_fBottom * U).Cross(-R)), P);
}

// Builds rows that give x and y from -1 to 1 and z from 0 at the near plane to 1 at the far plane,
// after division by w. The last row makes w the distance along the view direction. The frustum
// must have a width, height and depth other than zero, since each is a divisor.
void NiCamera::ComputeWorldToClip()
{
    const NiPoint3& P = m_kWorld.m_Translate;
    const NiPoint3& D = m_kWorldDir;
    const NiPoint3& U = m_kWorldUp;
    const NiPoint3& R = m_kWorldRight;
    const NiFrustum& f = m_kFrustum;

    auto setRow = [&](unsigned int row, const NiPoint3& axis) {
        m_aafWorldToClip[row][0] = axis.x;
        m_aafWorldToClip[row][1] = axis.y;
        m_aafWorldToClip[row][2] = axis.z;
        // Moves the camera position to the origin as part of the row.
        m_aafWorldToClip[row][3] = -axis.Dot(P);
    };
    float width = f.m_fRight - f.m_fLeft;
    float height = f.m_fTop - f.m_fBottom;
    float depth = f.m_fFar - f.m_fNear;
    setRow(0, (2.0f * R - (f.m_fRight + f.m_fLeft) * D) / width);
    setRow(1, (2.0f * U - (f.m_fTop + f.m_fBottom) * D) / height);
    setRow(2, (f.m_fFar / depth) * D);
    // Must come after setRow, which overwrites this element. With near 1 and far 101, a point at
    // distance 1 gets 1.01 - 1.01 = 0.
    m_aafWorldToClip[2][3] -= f.m_fFar * f.m_fNear / depth;
    setRow(3, D);
}

// Keeps far / near at 10000 or less, and near at 0.1 or more: far 5000 raises near to 0.5, while
// far 100 would allow 0.01 and so ends at 0.1.
void NiCamera::RaiseNear(float& nearDistance, float farDistance)
{
    if (nearDistance < farDistance / 10000.0f)
        nearDistance = farDistance / 10000.0f;
    if (nearDistance < 0.1f)
        nearDistance = 0.1f;
}

void NiCamera::SetFrustum(const NiFrustum& frustum)
{
    // Stores the values only; the planes and the matrix keep the old frustum until
    // UpdateWorldTransform or FlipAxes computes them again.
    m_kFrustum = frustum;
    RaiseNear(m_kFrustum.m_fNear, m_kFrustum.m_fFar);
}

// Mirrors the world axes in place. The same flags a second time undo it, and so does
// UpdateWorldTransform, which reads the axes from the rotation again.
void NiCamera::FlipAxes(std::uint32_t flags)
{
    if (flags & FLIP_RIGHT)
        m_kWorldRight = -m_kWorldRight;
    if (flags & FLIP_UP)
        m_kWorldUp = -m_kWorldUp;
    // The planes follow at once, so mirrored views cull what they show.
    ComputePlanes();
    ComputeWorldToClip();
}

NiRenderer* NiCamera::GetRenderer() const { return m_spRenderer; }

void NiCamera::SetRenderer(NiRenderer* renderer) { m_spRenderer = renderer; }

void NiCamera::SetScene(NiAVObject* scene) { m_spScene = scene; }

// ---------------------------------------------------------------------------
// Projection

bool NiCamera::WorldToScreen(const NiPoint3& point, float& x, float& y) const
{
    // This test comes before the division; on this exit x and y have not been written.
    float w = Row(m_aafWorldToClip[3], point);
    if (w <= MIN_W)
        return false;
    float invW = 1.0f / w;
    x = Row(m_aafWorldToClip[0], point) * invW;
    y = Row(m_aafWorldToClip[1], point) * invW;
    // On this exit x and y hold clip coordinates, not port positions, so callers should use them
    // only after true.
    if (x < -1.0f || x > 1.0f || y < -1.0f || y > 1.0f)
        return false;
    // Maps -1 to the left edge and 1 to the right one: with a port from 0 to 1, x = 0.5 becomes
    // 0.5 + 0.5 * 0.5 = 0.75. In y, -1 is the bottom and 1 the top.
    x = (m_kPort.m_left + m_kPort.m_right) * 0.5f + (m_kPort.m_right - m_kPort.m_left) * 0.5f * x;
    y = (m_kPort.m_top + m_kPort.m_bottom) * 0.5f + (m_kPort.m_top - m_kPort.m_bottom) * 0.5f * y;
    return true;
}

// Gives a box in clip x and y, from -1 to 1, and in depth from 0 to 1. The extent in x and y comes
// from projecting two pairs of points on the sphere, one pair across and one pair up and down as
// seen from the camera.
void NiCamera::BoundToScreenBox(const NiBound& bound, NiPoint3& minimum, NiPoint3& maximum) const
{
    const NiPoint3& c = bound.m_kCenter;
    float s = bound.m_fRadius;
    NiPoint3 v = c - m_kWorld.m_Translate;
    float range = m_kFrustum.m_fFar - m_kFrustum.m_fNear;
    float depth = m_kWorldDir.Dot(v) - m_kFrustum.m_fNear;
    // This depth is linear between near and far, unlike the z of the clip matrix. With near 1, far
    // 101, a centre 10 ahead and radius 1, it runs from 8 / 100 = 0.08 to 10 / 100 = 0.10.
    minimum.z = (depth - s) / range;
    maximum.z = (depth + s) / range;

    bool behind = false;
    auto project = [&](const NiPoint3& p, unsigned int row) {
        float w = Row(m_aafWorldToClip[3], p);
        if (w <= MIN_W)
            behind = true;
        return Row(m_aafWorldToClip[row], p) / w;
    };
    // The offset is square to both the line of sight and the up axis. A centre at the camera
    // position gives a zero offset, and its w of 0 then sets behind.
    NiPoint3 a = Normalize(v.Cross(m_kWorldUp)) * s;
    float x0 = project(c - a, 0), x1 = project(c + a, 0);
    NiPoint3 e = Normalize(m_kWorldRight.Cross(v)) * s;
    float y0 = project(c - e, 1), y1 = project(c + e, 1);
    // One point behind the camera makes the projected values meaningless, so the box widens to the
    // whole screen.
    if (behind) {
        minimum.x = minimum.y = -1.0f;
        maximum.x = maximum.y = 1.0f;
    } else {
        // Mirrored axes or a mirrored frustum can swap the two ends, hence the ordering.
        minimum.x = x0 < x1 ? x0 : x1;
        maximum.x = x0 < x1 ? x1 : x0;
        minimum.y = y0 < y1 ? y0 : y1;
        maximum.y = y0 < y1 ? y1 : y0;
    }
    minimum.x = Clamp(minimum.x, -1.0f, 1.0f);
    maximum.x = Clamp(maximum.x, -1.0f, 1.0f);
    minimum.y = Clamp(minimum.y, -1.0f, 1.0f);
    maximum.y = Clamp(maximum.y, -1.0f, 1.0f);
    minimum.z = Clamp(minimum.z, 0.0f, 1.0f);
    maximum.z = Clamp(maximum.z, 0.0f, 1.0f);
}

namespace {

// Four floats, or four lane masks, handled as one value.
using Quad = float __attribute__((vector_size(16)));
using QuadMask = int __attribute__((vector_size(16)));

// Repeats one value in all four lanes, so that it can be combined with a Quad.
inline Quad Splat(float value) { return Quad{value, value, value, value}; }

inline Quad Select(QuadMask mask, Quad yes, Quad no)
{
    // Works on the bits: a vector comparison gives all ones or all zeros in a lane, so each lane
    // takes one of the two values whole.
    return reinterpret_cast<Quad>((mask & reinterpret_cast<QuadMask>(yes)) |
                                  (~mask & reinterpret_cast<QuadMask>(no)));
}

inline Quad SquareRoot(Quad value)
{
#if defined(__SSE__)
    // One instruction for four roots. Like the single-value root it is correctly rounded, which
    // the match with the scalar path depends on.
    return __builtin_ia32_sqrtps(value);
#else
    return Quad{std::sqrt(value[0]), std::sqrt(value[1]), std::sqrt(value[2]), std::sqrt(value[3])};
#endif
}

inline Quad ClampQuad(Quad value, float low, float high)
{
    // The low limit is tested first, as in Clamp.
    return Select(value < Splat(low), Splat(low), Select(value > Splat(high), Splat(high), value));
}

// Normalize on four vectors at once, operation for operation.
inline void NormalizeQuad(Quad& x, Quad& y, Quad& z)
{
    Quad length = SquareRoot(x * x + y * y + z * z);
    QuadMask shortOne = length < Splat(1e-6f);
    // Also divides in lanes whose length is zero; the selects below replace what comes of that
    // with zero.
    Quad inverse = Splat(1.0f) / length;
    x = Select(shortOne, Splat(0.0f), x * inverse);
    y = Select(shortOne, Splat(0.0f), y * inverse);
    z = Select(shortOne, Splat(0.0f), z * inverse);
}

inline Quad RowQuad(const float (&row)[4], Quad x, Quad y, Quad z)
{
    // Adds the terms in the same order as Row; another order could round differently.
    return Splat(row[0]) * x + Splat(row[1]) * y + Splat(row[2]) * z + Splat(row[3]);
}

} // namespace

void NiCamera::BoundsToScreenBoxes(const NiBound* bounds, unsigned int count, NiPoint3* minima,
                                   NiPoint3* maxima) const
{
    // BoundToScreenBox written out on four lanes; every lane goes through
    // the same operations in the same order, so the results are identical.
    const NiPoint3& t = m_kWorld.m_Translate;
    const float range = m_kFrustum.m_fFar - m_kFrustum.m_fNear;
    unsigned int i = 0;
    // Whole groups of four only: with a count of 10, lanes cover 0 to 7 and the loop at the end
    // does 8 and 9.
    for (; i + 4 <= count; i += 4) {
        const NiBound* b = bounds + i;
        Quad cx = {b[0].m_kCenter.x, b[1].m_kCenter.x, b[2].m_kCenter.x, b[3].m_kCenter.x};
        Quad cy = {b[0].m_kCenter.y, b[1].m_kCenter.y, b[2].m_kCenter.y, b[3].m_kCenter.y};
        Quad cz = {b[0].m_kCenter.z, b[1].m_kCenter.z, b[2].m_kCenter.z, b[3].m_kCenter.z};
        Quad s = {b[0].m_fRadius, b[1].m_fRadius, b[2].m_fRadius, b[3].m_fRadius};
        Quad vx = cx - Splat(t.x), vy = cy - Splat(t.y), vz = cz - Splat(t.z);
        Quad depth = Splat(m_kWorldDir.x) * vx + Splat(m_kWorldDir.y) * vy + Splat(m_kWorldDir.z) * vz -
                     Splat(m_kFrustum.m_fNear);
        Quad lowZ = (depth - s) / Splat(range);
        Quad highZ = (depth + s) / Splat(range);

        const NiPoint3& up = m_kWorldUp;
        Quad ax = vy * Splat(up.z) - vz * Splat(up.y);
        Quad ay = vz * Splat(up.x) - vx * Splat(up.z);
        Quad az = vx * Splat(up.y) - vy * Splat(up.x);
        NormalizeQuad(ax, ay, az);
        ax = s * ax, ay = s * ay, az = s * az;
        const NiPoint3& right = m_kWorldRight;
        Quad ex = Splat(right.y) * vz - Splat(right.z) * vy;
        Quad ey = Splat(right.z) * vx - Splat(right.x) * vz;
        Quad ez = Splat(right.x) * vy - Splat(right.y) * vx;
        NormalizeQuad(ex, ey, ez);
        ex = s * ex, ey = s * ey, ez = s * ez;

        QuadMask behind = {0, 0, 0, 0};
        auto project = [&](Quad px, Quad py, Quad pz, unsigned int row) {
            Quad w = RowQuad(m_aafWorldToClip[3], px, py, pz);
            // Collects the lanes over all four projections, so one point behind the camera is
            // enough to widen that bound's box.
            behind |= w <= Splat(MIN_W);
            return RowQuad(m_aafWorldToClip[row], px, py, pz) / w;
        };
        Quad x0 = project(cx - ax, cy - ay, cz - az, 0), x1 = project(cx + ax, cy + ay, cz + az, 0);
        Quad y0 = project(cx - ex, cy - ey, cz - ez, 1), y1 = project(cx + ex, cy + ey, cz + ez, 1);
        QuadMask xOrder = x0 < x1, yOrder = y0 < y1;
        // The behind mask is the outer choice and so overrides the ordered values, as the branch
        // in BoundToScreenBox does.
        Quad lowX = Select(behind, Splat(-1.0f), Select(xOrder, x0, x1));
        Quad highX = Select(behind, Splat(1.0f), Select(xOrder, x1, x0));
        Quad lowY = Select(behind, Splat(-1.0f), Select(yOrder, y0, y1));
        Quad highY = Select(behind, Splat(1.0f), Select(yOrder, y1, y0));
        lowX = ClampQuad(lowX, -1.0f, 1.0f);
        highX = ClampQuad(highX, -1.0f, 1.0f);
        lowY = ClampQuad(lowY, -1.0f, 1.0f);
        highY = ClampQuad(highY, -1.0f, 1.0f);
        lowZ = ClampQuad(lowZ, 0.0f, 1.0f);
        highZ = ClampQuad(highZ, 0.0f, 1.0f);
        for (unsigned int lane = 0; lane < 4; ++lane) {
            minima[i + lane] = NiPoint3(lowX[lane], lowY[lane], lowZ[lane]);
            maxima[i + lane] = NiPoint3(highX[lane], highY[lane], highZ[lane]);
        }
    }
    // The one to three bounds left over go through the scalar version.
    for (; i < count; ++i)
        BoundToScreenBox(bounds[i], minima[i], maxima[i]);
}

// Sets near and far to enclose the bound along the view direction: a centre 50 ahead with radius
// 10 gives 40 and 60. With the camera inside the bound, near comes out negative and RaiseNear
// lifts it.
bool NiCamera::FitNearFarToBound(const NiBound& bound)
{
    float d = (bound.m_kCenter - m_kWorld.m_Translate).Dot(m_kWorldDir);
    float nearDistance = d - bound.m_fRadius;
    float farDistance = d + bound.m_fRadius;
    // Refuses a bound wholly behind the camera, before anything is changed; written as a negation
    // so that a NaN is refused too.
    if (!(farDistance > 0.0f))
        return false;
    RaiseNear(nearDistance, farDistance);
    m_kFrustum.m_fNear = nearDistance;
    m_kFrustum.m_fFar = farDistance;
    // Brings the planes and the matrix in line with the new distances.
    UpdateWorldTransform();
    UpdateWorldBound();
    return true;
}

// Turns the camera towards a world-space target without moving it. The up vector need be neither
// of unit length nor square to the view, since it is only used to find the right axis; the true up
// axis is then derived from the other two. On false the rotation is unchanged.
bool NiCamera::LookAt(const NiPoint3& target, const NiPoint3& up)
{
    NiPoint3 v = m_kWorld.m_Translate - target;
    // Target and camera closer than 1e-5 give no direction; the negated test also catches NaN.
    if (!(v.SqrLength() >= 1e-10f))
        return false;
    NiPoint3 k = Normalize(v); // backwards
    NiPoint3 c = Normalize(up.Cross(k));
    // Normalize returns length 1 or 0, so 0.5 tells them apart. Zero means that up is null or
    // parallel to the view.
    if (!(c.SqrLength() >= 0.5f))
        return false;
    NiPoint3 w = Normalize(k.Cross(c));
    if (!(w.SqrLength() >= 0.5f))
        return false;
    // The axes so far are in world space, but the local rotation is relative to the parent.
    if (m_pkParent) {
        const NiMatrix3& parent = m_pkParent->GetWorldRotate();
        k = k * parent;
        c = c * parent;
        w = w * parent;
    }
    // The column order must match UpdateWorldTransform, which reads direction, up and right from
    // columns 0, 1 and 2.
    m_kLocal.m_Rotate.SetColumns(-k, w, c);
    UpdateWorldTransform();
    UpdateWorldBound();
    return true;
}

// ---------------------------------------------------------------------------
// Culling support

unsigned int NiCamera::ClipCategory(std::uint32_t mask)
{
    // Sorts a plane mask into 0 for no planes, 1 when near or far is among them, and 2 for side
    // planes alone.
    if (mask == 0)
        return 0;
    return (mask & (NEAR_PLANE_MASK | FAR_PLANE_MASK)) ? 1 : 2;
}

std::uint32_t NiCamera::ClassifyBound(const NiBound& bound) const
{
    std::uint32_t mask = 0;
    for (unsigned int i = 0; i < FRUSTUM_PLANES; ++i) {
        // A bit is set unless the sphere lies wholly inside that plane, so spheres outside it set
        // the bit too. With radius 2, distance 3 leaves the bit clear, while 1 and -5 both set it.
        if (m_akPlanes[i].Distance(bound.m_kCenter) < bound.m_fRadius)
            mask |= 1u << i;
    }
    return mask;
}

unsigned int NiCamera::WhichSide(const NiBound& bound, const NiPlane& plane)
{
    float d = plane.Distance(bound.m_kCenter);
    // Returns 2 for wholly outside, 1 for wholly inside and 0 for crossing. Touching counts as a
    // full side, and a zero radius exactly on the plane gives 2 because this test comes first.
    if (d <= -bound.m_fRadius)
        return 2;
    if (d >= bound.m_fRadius)
        return 1;
    return 0;
}

void NiCamera::SetClipPlaneHint(const NiAVObject* object) const
{
    if (!m_spRenderer || !object)
        return;
    // A bit set in the plane state takes its plane out of the hint.
    std::uint32_t mask = ~m_uiPlaneState & FRUSTUM_MASK;
    // Objects that ask for it get the mask worked out afresh from their own bound, unless it
    // already names the near or far plane.
    if ((object->GetCollisionSwitch() & SWITCH_CLASSIFY_BOUND) && ClipCategory(mask) != 1) {
        mask = 0;
        for (unsigned int i = 0; i < FRUSTUM_PLANES; ++i) {
            if (WhichSide(object->GetWorldBound(), m_akPlanes[i]) != 1)
                mask |= 1u << i;
        }
    }
    // The hint names the planes that the object is not known to be wholly inside.
    m_spRenderer->SetClipPlaneHint(0, 0, 0, mask);
}

// ---------------------------------------------------------------------------
// Overlays

void NiCamera::AddScreenPolygon(NiScreenPolygon* polygon)
{
    if (polygon)
        m_kScreenPolygons.AddFirstEmpty(polygon);
}

void NiCamera::RemoveScreenPolygon(NiScreenPolygon* polygon)
{
    if (!polygon)
        return;
    for (unsigned int i = 0; i < m_kScreenPolygons.GetSize(); ++i) {
        if (m_kScreenPolygons[i].Get() == polygon) {
            // Empties the slot without moving the others, so their indices stay valid;
            // AddScreenPolygon can fill it again. Only the first match is removed, so a polygon
            // added twice stays once.
            m_kScreenPolygons.SetAt(i, nullptr);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Camera list

void NiCamera::SetRendererForAll(NiRenderer* renderer)
{
    NiTArray<NiCamera*>& list = CameraList();
    for (unsigned int i = 0; i < list.GetSize(); ++i) {
        // Empty slots are passed over.
        if (NiCamera* camera = list.GetAt(i))
            camera->SetRenderer(renderer);
    }
}

const NiTArray<NiCamera*>& NiCamera::GetCameraList() { return CameraList(); }
