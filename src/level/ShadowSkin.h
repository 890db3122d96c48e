// The track's shadow-receiving surface as a world-space triangle soup (three
// vertices per triangle), the per-chunk sets of triangle indices into it, and
// the scene-file record that stores a precomputed skin with its sets.
//
// Record data after the base object: i32 marker 100 (any other value ends the
// data), i32 vertex count V, V x 3 x f32, i32 chunk count C, per chunk an i32
// count and the i32 first-vertex indices of the first set (shared with the
// previous chunk), then those of the second set (the chunk's own), and an end
// marker i32 100. Every index is a multiple of 3 with index + 2 below V.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/scene/NiAVObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "platform/physics/PhysicsKitCooked.h"

#include <cstdint>
#include <string>
#include <vector>

class CShadowSkin;
class CTriangleCollector;
class NiNode;
class NiVoskShadowSkinStreamable;

class CShadowSkinTriangles : public CVoskRC {
public:
    ~CShadowSkinTriangles() override;

    // Sets the skin the indices point into; the skins' user counts follow.
    void SetSkin(CShadowSkin* skin);
    CShadowSkin* GetSkin() const { return m_spSkin.Get(); }

    CVoskArray<std::int32_t> m_aTriangles;

private:
    CVoskRCPtr<CShadowSkin> m_spSkin;
};

class CShadowSkin : public CVoskRC {
public:
    // A triangle farther than this (squared, beyond its own extent) from the
    // chunk origin is never in the chunk's slab.
    static constexpr float kSlabReachSquared = 6250000.0f;

    CShadowSkin();
    ~CShadowSkin() override;

    // The scene's stored skin (taken out of the scene) or one collected from
    // its shadow-receiver nodes.
    static CShadowSkin* Create(NiNode* sceneRoot);
    // Appends the node's triangles, rotated and moved into world space.
    void AddNodeTriangles(NiAVObject* node);
    // A key of what the vertices were made from (the receivers' geometry and
    // their places), far cheaper than the vertices themselves; false when
    // some vertices did not come from AddNodeTriangles (a stored skin, one
    // built by hand), whose key is then their own bytes.
    bool GetSourceKey(physkit::cooked::SKey& key) const;
    // The triangles between the start plane and the end plane.
    void BuildSlab(CShadowSkinTriangles& out, const NiPoint3& startOrigin, const NiPoint3& startNormal,
                   const NiPoint3& endOrigin, const NiPoint3& endNormal) const;
    // The slabs of a ring of planes at once, each as BuildSlab gives it: slab
    // i lies between plane i and plane i + 1 (the last one's end is plane 0).
    // Each triangle's extent is worked out once for all of them.
    void BuildRingSlabs(CShadowSkinTriangles* const* out, const NiPoint3* origins, const NiPoint3* normals,
                        std::uint32_t count) const;
    // A set holding every triangle.
    CShadowSkinTriangles* MakeWholeSet();

    std::uint32_t GetTriangleCount() const { return m_aVertices.GetSize() / 3; }

    CVoskArray<NiPoint3, std::int32_t> m_aVertices;
    NiPointer<NiVoskShadowSkinStreamable> m_spStream;
    std::int32_t m_iUserCount = 0;

private:
    // Appends the collector's triangles, its root's rotation and place
    // applied, and adds their source to the source key.
    void AddCollected(NiAVObject* node, CTriangleCollector& collector);

    physkit::cooked::CHasher m_kSource;
    // How many of the vertices the source key covers.
    std::uint32_t m_uiSourceVertices = 0;
};

// The triangle sets a track's chunks take from a skin, as the cooked cache
// keeps them: per set its count (u32) and its first-vertex indices (i32
// each). A missing set is kept empty.
std::string EncodeShadowSkinSets(const std::vector<const CShadowSkinTriangles*>& sets);
// The sets of such bytes, each of the skin, or false with the reason when
// they are not exactly setCount sets with every index a triangle's first
// vertex inside the skin.
bool DecodeShadowSkinSets(const std::string& payload, CShadowSkin* skin, std::uint32_t setCount,
                          std::vector<CVoskRCPtr<CShadowSkinTriangles>>& sets, std::string& why);

class NiVoskShadowSkinStreamable : public NiAVObject {
public:
    NiDeclareTypeRecord;

    static constexpr std::int32_t kMarker = 100;
    // The most vertices a record may hold (their bytes fit a 32-bit size).
    static constexpr std::uint32_t kMaxVertices = 0x7FFFFFF0u / 12u;

    NiVoskShadowSkinStreamable();
    ~NiVoskShadowSkinStreamable() override;

    static NiObject* CreateObject();
    static void RegisterStreamable();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject*) const override { return false; }

    CVoskArray<NiPoint3, std::int32_t> m_aVertices;
    CVoskArray<CVoskRCPtr<CShadowSkinTriangles>> m_aFirstSets;
    CVoskArray<CVoskRCPtr<CShadowSkinTriangles>> m_aSecondSets;
};
