// View frustum of a camera: the extents of the view at distance 1 along the
// view direction (tangents of the half angles) and the near and far distances.
#pragma once

struct NiFrustum {
    float m_fLeft = -0.5f;
    float m_fRight = 0.5f;
    float m_fTop = 0.5f;
    float m_fBottom = -0.5f;
    float m_fNear = 1.0f;
    float m_fFar = 2.0f;

    bool operator==(const NiFrustum&) const = default;
};
