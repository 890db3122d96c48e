// Rotation quaternion of the engine (scalar part first) with the log/exp,
// fast spherical interpolation and squad routines that rotation keys, the
// cameras and the ghost car use.
#pragma once

class NiMatrix3;
class NiPoint3;

class NiQuaternion {
public:
    float w, x, y, z;

    NiQuaternion() = default;
    constexpr NiQuaternion(float fW, float fX, float fY, float fZ) : w(fW), x(fX), y(fY), z(fZ) {}

    static const NiQuaternion IDENTITY;

    constexpr NiQuaternion operator+(const NiQuaternion& q) const
    {
        return {w + q.w, x + q.x, y + q.y, z + q.z};
    }
    constexpr NiQuaternion operator-(const NiQuaternion& q) const
    {
        return {w - q.w, x - q.x, y - q.y, z - q.z};
    }
    constexpr NiQuaternion operator-() const { return {-w, -x, -y, -z}; }
    friend constexpr NiQuaternion operator*(float s, const NiQuaternion& q)
    {
        return {s * q.w, s * q.x, s * q.y, s * q.z};
    }
    // Hamilton product this x q.
    constexpr NiQuaternion operator*(const NiQuaternion& q) const
    {
        return {w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x, w * q.z + x * q.y - y * q.x + z * q.w};
    }
    // Four-component dot product.
    static constexpr float Dot(const NiQuaternion& p, const NiQuaternion& q)
    {
        return p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    }
    // Inverse of a unit quaternion.
    constexpr NiQuaternion UnitInverse() const { return {w, -x, -y, -z}; }

    // The axis is expected to be of unit length.
    void SetFromAngleAxis(float fAngle, const NiPoint3& kAxis);
    void ToRotation(NiMatrix3& kRot) const;
    void SetFromRotation(const NiMatrix3& kRot);

    NiQuaternion Log() const;
    NiQuaternion Exp() const;

    // Spherical interpolation approximated without trigonometry; p and q are
    // not flipped onto one hemisphere.
    static NiQuaternion FastSlerp(float t, const NiQuaternion& p, const NiQuaternion& q);
    // Inner control point of a rotation key for squad interpolation.
    static NiQuaternion Intermediate(const NiQuaternion& q0, const NiQuaternion& q1, const NiQuaternion& q2);
    static NiQuaternion Squad(float t, const NiQuaternion& p, const NiQuaternion& a, const NiQuaternion& b,
                              const NiQuaternion& q);
};

inline constexpr NiQuaternion NiQuaternion::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};
