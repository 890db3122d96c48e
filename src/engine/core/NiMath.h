// Circle constants shared by the engine's math, animation and camera code.
// Single-precision values, fixed at compile time.
#pragma once

// 4 x arctangent(1) rounded to single precision (3.1415927).
inline constexpr float NI_PI = 3.14159265358979323846f;
inline constexpr float NI_HALF_PI = NI_PI * 0.5f;
inline constexpr float NI_TWO_PI = NI_PI + NI_PI;
