// Oriented box of a collision tree node (model and world placement) and the
// swept separating-axis machinery over a time step: the 15 candidate axes of
// two boxes and the time and point of their first contact.
#pragma once

#include "engine/core/NiPoint3.h"

class NiOBBRoot;
class NiTransform;

struct NiOBBox {
    NiPoint3 m_kCenter;      // model space
    NiPoint3 m_akAxis[3];    // model-space unit axes
    float m_afExtent[3];     // half-lengths along the axes
    NiPoint3 m_kWorldCenter; // placed in the world
    NiPoint3 m_akWorldAxis[3];
    float m_afWorldExtent[3];
    NiOBBRoot* m_pkOwner; // tree root: velocity and time step of the box

    // Places the world part: the model part moved by the transform.
    void Transform(const NiTransform& kXform);

    // Do the two boxes, moving with their owners' velocities over this
    // owner's time step, overlap at some time of the step? Touching counts.
    bool Intersects(const NiOBBox& kOther) const;
    // The same with every projected half-width grown by the margin: a
    // looser test that rounding cannot make stricter than the boxes are.
    bool Intersects(const NiOBBox& kOther, float fMargin) const;

    // First contact with the other box over the step, with the owners'
    // velocities and this owner's time step (a box without an owner stands
    // still over an empty step).
    bool FindContactTime(const NiOBBox& kOther, float& fTime, NiPoint3& kPoint) const;

    // Contact normal of the box at a world point: the axis of a flat side
    // when the box is flat (a leaf box gives its triangle's winding normal),
    // else the gradient of the box's ellipsoid through the point.
    void NormalAt(const NiPoint3& kPoint, NiPoint3& kNormal) const;

    // Slab test of the ray origin + t direction, t >= 0, against the world part.
    bool IntersectsRay(const NiPoint3& kOrigin, const NiPoint3& kDir) const;

    // First contact of this box (moving with kVelocity) and kOther (moving
    // with kOtherVelocity) within fTimeStep, from the world parts. False when
    // they never meet. Boxes already overlapping at the start give time 0 and,
    // lacking a touching feature, the midpoint of the two world centres.
    bool FindContactTime(const NiOBBox& kOther, const NiPoint3& kVelocity, const NiPoint3& kOtherVelocity,
                         float fTimeStep, float& fTime, NiPoint3& kPoint) const;
};

// The 15 separating-axis candidates of two boxes' world parts over a step, in
// test order: A's three axes, B's three axes, then A_i x B_j (j fastest). For
// each: s0 = projection of the centre offset (B - A), s1 = s0 + step x
// projection of the relative velocity (vB - vA), and the summed projected
// half-widths R. The product axes are not normalised.
class NiOBBSweptAxes {
public:
    static constexpr int AXIS_COUNT = 15;

    NiOBBSweptAxes(const NiOBBox& kA, const NiOBBox& kB, const NiPoint3& kRelVelocity, float fTimeStep);

    void Get(int iAxis, float& fS0, float& fS1, float& fR) const;

    // Separated when both ends lie strictly beyond R on the same side.
    static bool Separates(float fS0, float fS1, float fR)
    {
        return (fS0 > fR && fS1 > fR) || (fS0 < -fR && fS1 < -fR);
    }

    // c_ij = A_i . B_j and its absolute value.
    float m_afC[3][3];
    float m_afAbsC[3][3];
    // Centre offset and relative velocity projected on A's and on B's axes.
    float m_afDA[3], m_afVA[3], m_afDB[3], m_afVB[3];

private:
    const NiOBBox& m_kA;
    const NiOBBox& m_kB;
    float m_fTimeStep;
};
