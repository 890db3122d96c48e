// The light-space frame of a shadow map and its software fill: the caster's
// triangles that face the light, flattened along the light direction into a
// texel buffer as grey spans on white. Rows and spans are clipped to the
// buffer; a caster without extent (bound radius 0) leaves it white.
#pragma once

#include "engine/core/NiPlane.h"
#include "engine/core/NiPoint3.h"

#include <cstdint>

class NiAVObject;

// The frame of a caster of bound centre C and radius r seen from light L.
struct CVoskShadowLightFrame {
    NiPoint3 m_kDir = NiPoint3(0.0f, 0.0f, 0.0f); // from the caster to the light
    NiPoint3 m_kE1 = NiPoint3(0.0f, 0.0f, 0.0f);
    NiPoint3 m_kE2 = NiPoint3(0.0f, 0.0f, 0.0f);
    float m_fDistance = 0.0f; // light to the caster bound's far side
    float m_fSize = 0.0f;     // half extent of the mapped square
    NiPlane m_kNearPlane;
    NiPlane m_kRightPlane;
    NiPlane m_kUpPlane;
};

// A light at the caster's centre collapses the frame to zero vectors.
void ComputeShadowLightFrame(const NiPoint3& centre, float radius, const NiPoint3& light,
                             CVoskShadowLightFrame& frame);

// The grey word a caster texel gets at this fade intensity (1: 102, 0: 255).
std::uint32_t ShadowMapGrey(float intensity);

// Fills the width x height texels (32-bit words, row 0 first): all white, then
// the caster's light-facing triangles in the grey of the intensity.
void FillShadowTexels(std::uint32_t* texels, std::int32_t width, std::int32_t height, NiAVObject* caster,
                      const CVoskShadowLightFrame& frame, float intensity);

// One triangle in texel coordinates (scanline, no depth), clipped to the buffer.
void FillShadowTriangle(std::uint32_t* texels, std::int32_t width, std::int32_t height, std::uint32_t value,
                        float x0, float y0, float x1, float y1, float x2, float y2);
