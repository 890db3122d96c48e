// The depth probe shared by every lighting manager of the process: it tells
// whether a world point passes the depth test of the frame drawn so far by
// drawing a tiny inverting square at the point's depth and reading one pixel
// before and after; a second draw inverts the pixel back, so the frame is
// unchanged afterwards.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskObject.h"

#include <cstdint>

class NiCamera;
class NiPoint3;
class NiScreenPolygon;

class CVoskNiZBufferProbe : public CVoskObjectNoCopy {
public:
    // One per manager: the first makes the shared probe, the last frees it.
    static void Acquire();
    static void Release();
    // The shared probe; null when no manager holds it.
    static CVoskNiZBufferProbe* Get() { return ms_pkProbe; }
    static std::uint32_t GetUserCount() { return ms_uiUsers; }

    // False for a point that does not project, falls outside the screen or
    // is hidden; a pixel that cannot be read counts as 0.
    bool IsPointVisible(const NiPoint3& point, float depthBias, NiCamera* camera);

    NiScreenPolygon* GetPolygon() const { return m_spPolygon; }

private:
    CVoskNiZBufferProbe();
    ~CVoskNiZBufferProbe();

    NiPointer<NiScreenPolygon> m_spPolygon;
    NiPointer<NiCamera> m_spCamera;

    static inline CVoskNiZBufferProbe* ms_pkProbe = nullptr;
    static inline std::uint32_t ms_uiUsers = 0;
};
