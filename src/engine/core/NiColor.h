// RGB and RGBA colours of the engine (materials, lights, fog, vertex colours).
// Plain float value types.
#pragma once

class NiStream;

class NiColor {
public:
    float r, g, b;

    NiColor() = default;
    constexpr NiColor(float fR, float fG, float fB) : r(fR), g(fG), b(fB) {}

    static const NiColor BLACK;
    static const NiColor WHITE;

    constexpr bool operator==(const NiColor& c) const { return r == c.r && g == c.g && b == c.b; }
    constexpr bool operator!=(const NiColor& c) const { return !(*this == c); }

    // Scene-file form: r, g, b as little-endian floats.
    void ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;
};

class NiColorA {
public:
    float r, g, b, a;

    NiColorA() = default;
    constexpr NiColorA(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}

    static const NiColorA BLACK;
    static const NiColorA WHITE;

    // Exact equality of all four components.
    constexpr bool operator==(const NiColorA& c) const
    {
        return r == c.r && g == c.g && b == c.b && a == c.a;
    }
    constexpr bool operator!=(const NiColorA& c) const { return !(*this == c); }

    // Scene-file form: r, g, b, a as little-endian floats.
    void ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;
};

inline constexpr NiColor NiColor::BLACK{0.0f, 0.0f, 0.0f};
inline constexpr NiColor NiColor::WHITE{1.0f, 1.0f, 1.0f};
inline constexpr NiColorA NiColorA::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr NiColorA NiColorA::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
