// A convex region of the ground plane (XY, Z up): vertical bounding planes, an
// XY box and a bounding sphere, read from a node's "Planes" ini text or built
// from outline points, whichever the text does not give.
#pragma once

#include "engine/core/NiBound.h"
#include "engine/core/NiPlane.h"
#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskIniFile;
class NiObject;

class C2DShape : public CVoskRC {
public:
    // Status bits: what is missing and still to be built.
    enum : std::uint32_t {
        PLANES_INCOMPLETE = 0x1,
        SPHERE_MISSING = 0x2,
        BOX_MISSING = 0x4,
    };

    C2DShape();
    ~C2DShape() override;

    // True when the node's text gave everything; then, with removeText, the
    // node's text extra data are removed.
    bool ReadFromNode(NiObject* node, bool removeText);
    bool ReadFromIni(const CVoskIniFile& ini);
    void AddPoints(const NiPoint3* points, std::uint32_t count, bool invalidate);
    // Builds what is missing from the points; status 0 afterwards.
    void Finish(bool freePoints);
    bool ContainsPoint(const NiPoint3& point, float margin) const;

    std::uint32_t GetStatus() const { return m_uiStatus; }
    std::uint32_t GetPlaneCount() const { return m_kPlanes.GetSize(); }
    const NiPlane& GetPlane(std::uint32_t index) const { return m_kPlanes[index]; }
    std::uint32_t GetPointCount() const { return m_kPoints.GetSize(); }
    const NiBound& GetSphere() const { return m_kSphere; }
    float GetMinX() const { return m_fMinX; }
    float GetMaxX() const { return m_fMaxX; }
    float GetMinY() const { return m_fMinY; }
    float GetMaxY() const { return m_fMaxY; }

private:
    void ComputeBox();
    void BuildPlanes();
    bool HasSimilarPlane(const NiPlane& plane) const;
    bool AddPlane(const NiPlane& plane);

    float m_fMinX = 1e12f;
    float m_fMaxX = -1e12f;
    float m_fMinY = 1e12f;
    float m_fMaxY = -1e12f;
    CVoskArray<NiPlane> m_kPlanes;
    CVoskArray<NiPoint3> m_kPoints;
    std::uint32_t m_uiStatus = 0xFFFFFFFFu;
    NiBound m_kSphere;
};
