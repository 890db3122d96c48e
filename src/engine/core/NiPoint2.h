// Two-float point of the engine (texture coordinates, screen positions).
// A plain value type without virtual operations.
#pragma once

class NiPoint2 {
public:
    float x, y;

    // Default initialisation leaves x and y unset; NiPoint2{} or ZERO gives zeros.
    NiPoint2() = default;
    constexpr NiPoint2(float fX, float fY) : x(fX), y(fY) {}

    // Only declared here, because the class is still incomplete; the constexpr definitions follow
    // behind it.
    static const NiPoint2 ZERO;
    static const NiPoint2 UNIT_X;
    static const NiPoint2 UNIT_Y;

    constexpr NiPoint2 operator+(const NiPoint2& p) const { return {x + p.x, y + p.y}; }
    constexpr NiPoint2 operator-(const NiPoint2& p) const { return {x - p.x, y - p.y}; }
    constexpr NiPoint2 operator-() const { return {-x, -y}; }
    constexpr NiPoint2 operator*(float s) const { return {x * s, y * s}; }
    friend constexpr NiPoint2 operator*(float s, const NiPoint2& p) { return {s * p.x, s * p.y}; }
    // Exact comparison without a tolerance: -0 equals 0, and a point holding a NaN differs even
    // from itself.
    constexpr bool operator==(const NiPoint2& p) const { return x == p.x && y == p.y; }
    constexpr bool operator!=(const NiPoint2& p) const { return !(*this == p); }
};

inline constexpr NiPoint2 NiPoint2::ZERO{0.0f, 0.0f};
inline constexpr NiPoint2 NiPoint2::UNIT_X{1.0f, 0.0f};
inline constexpr NiPoint2 NiPoint2::UNIT_Y{0.0f, 1.0f};
