// Three-float point and vector of the engine, with the bulk normalising and
// blending routines used by geometry and morphing. The same layout serves every
// other three-float record of the engine.
#pragma once

class NiPoint3 {
public:
    float x, y, z;

    NiPoint3() = default;
    constexpr NiPoint3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    static const NiPoint3 ZERO;
    static const NiPoint3 UNIT_X;
    static const NiPoint3 UNIT_Y;
    static const NiPoint3 UNIT_Z;
    static const NiPoint3 UNIT_ALL;

    constexpr NiPoint3 operator+(const NiPoint3& p) const { return {x + p.x, y + p.y, z + p.z}; }
    constexpr NiPoint3 operator-(const NiPoint3& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr NiPoint3 operator-() const { return {-x, -y, -z}; }
    constexpr NiPoint3 Negate() const { return {-x, -y, -z}; }

    constexpr NiPoint3 operator*(float s) const { return {s * x, s * y, s * z}; }
    friend constexpr NiPoint3 operator*(float s, const NiPoint3& p) { return {s * p.x, s * p.y, s * p.z}; }
    constexpr NiPoint3 Scale(float s) const { return {s * x, s * y, s * z}; }
    static constexpr NiPoint3 ScaledBy(float s, const NiPoint3& p) { return {s * p.x, s * p.y, s * p.z}; }
    // Multiplies by 1/s; s is expected to be non-zero.
    constexpr NiPoint3 operator/(float s) const
    {
        const float fInv = 1.0f / s;
        return {x * fInv, y * fInv, z * fInv};
    }

    constexpr NiPoint3& Add(const NiPoint3& p)
    {
        x += p.x;
        y += p.y;
        z += p.z;
        return *this;
    }
    constexpr NiPoint3& operator+=(const NiPoint3& p) { return Add(p); }
    constexpr NiPoint3& operator-=(const NiPoint3& p)
    {
        x -= p.x;
        y -= p.y;
        z -= p.z;
        return *this;
    }
    constexpr NiPoint3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    // Exact component-wise equality.
    constexpr bool Equals(const NiPoint3& p) const { return x == p.x && y == p.y && z == p.z; }
    constexpr bool operator==(const NiPoint3& p) const { return Equals(p); }
    constexpr bool operator!=(const NiPoint3& p) const { return !Equals(p); }

    constexpr float Dot(const NiPoint3& p) const { return x * p.x + y * p.y + z * p.z; }
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    constexpr NiPoint3 Cross(const NiPoint3& p) const
    {
        return {y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x};
    }
    // The cross product made unit length; zero when its length is at most 1e-6.
    NiPoint3 UnitCross(const NiPoint3& p) const;

    float Length() const;
    // Divides the point by its length and returns the old length; a point of
    // length at most 1e-6 becomes zero and 0 is returned.
    float Normalize();
    // Unit length through the fast square root; a zero vector stays zero.
    void UnitizeFast();

    // Normalises count points spaced uiStride bytes apart with the fast square
    // root; a point of squared length exactly 0 becomes zero.
    static void NormalizeArray(NiPoint3* pkFirst, unsigned int uiCount, unsigned int uiStride);
    // pkDest[i] += s x pkSrc[i]; blends morph targets.
    static void AddScaledArray(NiPoint3* pkDest, float s, const NiPoint3* pkSrc, unsigned int uiCount);
};

inline constexpr NiPoint3 NiPoint3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr NiPoint3 NiPoint3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr NiPoint3 NiPoint3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr NiPoint3 NiPoint3::UNIT_Z{0.0f, 0.0f, 1.0f};
inline constexpr NiPoint3 NiPoint3::UNIT_ALL{1.0f, 1.0f, 1.0f};
