// The accurate shadow and the lighting property's default: the silhouette of
// a simplified caster seen from the sun spans frustums that cut the track's
// shadow-skin triangles around the object; the pieces are drawn black, lifted
// a little, faded with the height above the ground and the shadow's fade,
// and optionally drawn again with small offsets to soften the edge. Rebuilt
// only after half a unit of movement or a turn of about 8 degrees.
#pragma once

#include "effects/VoskNiDynamicShadow.h"
#include "engine/core/NiMatrix3.h"
#include "foundation/VoskString.h"

#include <memory>
#include <vector>

class CVoskShadowSilhouette;
class NiNode;
class NiTexture;
class NiTriShape;

class CVoskNiDynamicShadowVolume : public CVoskNiDynamicShadow {
public:
    static constexpr std::uint16_t kCapacity = 512;
    // Side planes of one silhouette polygon plus its cap.
    static constexpr std::int32_t kMaxPlanes = 36;

    CVoskNiDynamicShadowVolume(const VoskString& modelFile, const VoskString& nodeName, float minimumHeight,
                               float maximumHeight, NiTexture* texture, CVoskGameObject* owner);
    ~CVoskNiDynamicShadowVolume() override;

    void Update(float delta) override;
    void SetVisible(bool visible) override;
    void Hide() override;

    NiTriShape* GetShape() const { return m_spShape; }
    NiTriShape* GetCasterMesh() const { return m_spCasterMesh; }
    float GetAlpha() const { return m_fAlpha; }
    std::uint32_t GetUsedVertices() const { return m_uiUsed; }
    const NiPoint3& GetVolumeLight() const { return m_kLight; }
    // Duplicate i, or null when none was made.
    NiTriShape* GetDuplicate(std::uint32_t i) const;
    std::uint32_t GetDuplicateSlots() const { return static_cast<std::uint32_t>(m_kDuplicates.size()); }
    std::uint32_t GetRebuildCount() const { return m_uiRebuilds; }

    float m_fWidth = 50.0f;
    float m_fLength = 80.0f;
    bool m_bForceRebuild = false;
    bool m_bDuplicatesEnabled = true;
    std::int32_t m_iDuplicateCount = 2;
    float m_fDuplicateOffset = 0.1f;

private:
    void Rebuild(NiNode* parent, float radius);
    void GatherReceivers(NiNode* parent, float radius);
    bool ClipTriangle(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c);
    void TextureAndLift(const NiPoint3& centre);
    void Draw(NiNode* parent);
    void HideAll(NiNode* parent);
    NiTriShape* MakeDuplicate(std::uint32_t i);

    float m_fAlpha = 0.0f;
    float m_fMinimumHeight;
    float m_fMaximumHeight;
    std::uint32_t m_uiUsed = 0;
    NiPointer<NiTriShape> m_spShape;
    NiPointer<NiTexture> m_spTexture;
    NiPoint3 m_kLight = NiPoint3(50000.0f, 0.0f, 50000.0f);
    NiPointer<NiTriShape> m_spCasterMesh;
    NiPoint3 m_kAxisDirection = NiPoint3(0.0f, 0.0f, -1.0f);
    float m_fAxisRadiusSquared = 100.0f;
    NiPoint3 m_kAxisOrigin = NiPoint3(0.0f, 0.0f, 0.0f);
    std::unique_ptr<CVoskShadowSilhouette> m_pSilhouette;
    std::int32_t m_iPlaneCount = 0;
    NiPlane m_akPlanes[kMaxPlanes];
    std::vector<NiPointer<NiTriShape>> m_kDuplicates;
    NiPoint3 m_kLastPosition = NiPoint3(0.0f, 0.0f, 0.0f);
    NiMatrix3 m_kLastRotation = NiMatrix3::IDENTITY;
    std::uint32_t m_uiRebuilds = 0;
    std::int32_t m_iHint = -1;
};
