// The depth probe shared by every lighting manager of the process: it tells
// whether a world point passes the depth test of the frame drawn so far by
// drawing a tiny inverting square at the point's depth and reading one pixel
// before and after; a second draw inverts the pixel back, so the frame is
// unchanged afterwards. Where the device has visibility queries the same
// question can be asked as a query of that one pixel, issued for many points
// before the first answer is read (one wait instead of two per point).
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskObject.h"

#include <cstdint>

class CVoskNiOverlayFrame;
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

    enum QueryState : std::int32_t {
        QUERY_NONE = -2,
        QUERY_UNSUPPORTED = -1,
        QUERY_HIDDEN = 0, // answered without a query: the point is not visible
        QUERY_ISSUED = 1,
    };
    // Starts the test of IsPointVisible as a query of the point's pixel in
    // the slot of the camera's device (the frame is not changed). The
    // queries issued for one camera share one draw, ended by EndQueries.
    QueryState IssueQuery(std::uint32_t slot, const NiPoint3& point, float depthBias, NiCamera* camera);
    void EndQueries();
    // The answer of an issued query; false when it cannot be read.
    bool ResolveQuery(std::uint32_t slot, NiCamera* camera);

    NiScreenPolygon* GetPolygon() const { return m_spPolygon; }

private:
    CVoskNiZBufferProbe();
    ~CVoskNiZBufferProbe();

    // The point's place on the screen and depth, and its pixel; false when
    // it does not project or lies off the screen.
    bool Place(const NiPoint3& point, float depthBias, NiCamera* camera, float& x, float& y, float& depth,
               std::uint32_t& column, std::uint32_t& row) const;

    NiPointer<NiScreenPolygon> m_spPolygon;
    NiPointer<NiCamera> m_spCamera;
    // The pixel's square, drawn without changing the colour, and the draw
    // the queries share.
    NiPointer<NiScreenPolygon> m_spQueryPolygon;
    CVoskNiOverlayFrame* m_pkQueryFrame = nullptr;

    static inline CVoskNiZBufferProbe* ms_pkProbe = nullptr;
    static inline std::uint32_t ms_uiUsers = 0;
};
