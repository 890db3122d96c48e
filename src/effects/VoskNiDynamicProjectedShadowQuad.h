// The cheapest shadow: a textured decal under an object. Each time the object
// has moved half a unit (once per level frame at most) the ground triangles
// around it are cut to a rectangle that follows its heading, lifted a little
// and drawn black with an alpha that follows the shadow's opacity.
#pragma once

#include "effects/VoskNiDynamicShadow.h"
#include "effects/VoskShadowGeometry.h"

class NiTexture;
class NiTriShape;
class NiTriBasedGeom;

class CVoskNiDynamicProjectedShadowQuad : public CVoskNiDynamicShadow {
public:
    // The lighting property passes 150 vertices, no shrinking, no minimum (-1).
    CVoskNiDynamicProjectedShadowQuad(NiTexture* texture, CVoskGameObject* owner, std::uint16_t capacity,
                                      bool shrinkToFit, std::int32_t minimumCapacity);
    ~CVoskNiDynamicProjectedShadowQuad() override;

    void Update(float delta) override;
    void SetVisible(bool visible) override;
    void Hide() override;

    NiTriShape* GetShape() const { return m_spShape; }
    float GetAlpha() const { return m_fAlpha; }
    std::uint16_t GetUsedVertices() const { return m_usUsed; }
    std::uint16_t GetCapacity() const { return m_usCapacity; }
    const NiPoint3& GetSide() const { return m_kSide; }
    const NiPoint3& GetForward() const { return m_kForward; }

    bool m_bForceRebuild = false;
    float m_fWidth = 50.0f;
    float m_fLength = 80.0f;
    NiPoint3 m_kCentreOffset = NiPoint3(0.0f, 0.0f, 7.5f);

private:
    bool MovementTest();
    void Resize(std::uint16_t vertices);
    void Build(float delta, float radius);
    bool Gather(float radius);
    bool ClipGeometry(NiTriBasedGeom* geometry, bool boundTest, bool worldVertices);
    bool Clip(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c);
    void Finish(float delta);

    float m_fAlpha = 0.0f;
    NiPoint3 m_kSide = NiPoint3(1.0f, 0.0f, 0.0f);
    NiPoint3 m_kForward = NiPoint3(0.0f, 1.0f, 0.0f);
    NiPoint3 m_kCentre = NiPoint3(0.0f, 0.0f, 0.0f);
    std::uint16_t m_usUsed = 0;
    std::uint16_t m_usCapacity;
    NiPointer<NiTriShape> m_spShape;
    NiPointer<NiTexture> m_spTexture;
    NiPlane m_akPlanes[6];
    std::int32_t m_iPlaneCount = 4;
    bool m_bShrinkToFit;
    std::int32_t m_iMinimumCapacity;
    NiPoint3 m_kLastPosition = NiPoint3(-99999.0f, 999999.0f, 55555.0f);
    std::int32_t m_iLastFrame = -1;
    std::int32_t m_iHint = -1;
};
