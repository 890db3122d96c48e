// The shadow volume's simplified caster and its silhouette: the caster mesh
// (convex hulls of a small shadow model's parts, or a box), the loops of edges
// between the triangles that face a light and those that face away, and the
// silhouette polygons with the side planes of their shadow frustums.
//
// The search is bounded for meshes that are not closed or not consistent
// (coincident vertices of merged parts): a missing neighbour, a walk that
// takes more steps than the mesh has edges, or a full output list ends the
// search with what was found so far.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskString.h"

#include <cstdint>
#include <vector>

class NiAVObject;
class NiTriShape;

// The caster mesh "ShadowVolumeCaster": the convex hulls of the triangle
// shapes below the named node of the shadow model file (a name inside the
// "nif" data folder), smallest bound first, merged; a box of (width, length,
// 2) around (0, 0, 10) when the model cannot be read, leaves the data roots,
// or yields no hull. Its vertices are in the model's own frame.
NiPointer<NiTriShape> BuildCasterMesh(const VoskString& modelFile, const VoskString& nodeName, float width,
                                      float length);
// The caster of a loaded model (its triangle geometry is moved into world
// positions); the box for none.
NiPointer<NiTriShape> BuildCasterFromModel(NiAVObject* model, float width, float length);
// The box caster alone (see above).
NiPointer<NiTriShape> BuildCasterBox(float width, float length);

class CVoskShadowSilhouette : public CVoskObjectNoCopy {
public:
    // Vertices of an edge closer than this are the same point.
    static constexpr float kWeldDistance = 0.001f;

    // Makes the mesh's world vertices and finds every triangle's neighbours.
    explicit CVoskShadowSilhouette(NiTriShape* mesh);
    ~CVoskShadowSilhouette();

    // The loops seen from the light position: each loop's vertices, its first
    // vertex again and a null entry; a null entry ends the list. Valid until
    // the next search.
    const NiPoint3* const* FindSilhouette(const NiPoint3& light);
    // Searches, resets the scratch pools and leaves the silhouette polygons
    // with their side planes in the pools' polygon list.
    void BuildSilhouettePolygons(const NiPoint3& light);

    std::uint32_t GetTriangleCount() const { return static_cast<std::uint32_t>(m_kTriangles.size()); }
    std::uint32_t GetListCapacity() const { return m_uiListCapacity; }
    // Whether the last search ended early on a broken mesh or a full list.
    bool WasSearchCut() const { return m_bCut; }
    // Triangle t's neighbour across edge e, or -1.
    std::int32_t GetNeighbour(std::uint32_t t, std::uint32_t e) const;

private:
    struct STriangle {
        STriangle* m_apkNeighbours[3] = {nullptr, nullptr, nullptr};
        const NiPoint3* m_apkVertices[3] = {nullptr, nullptr, nullptr};
        std::uint32_t m_auiEdgeStamps[3] = {0, 0, 0};
        std::uint8_t m_ucFacing = 0; // 0 towards the light, 1 away
    };

    void MarkShared(STriangle& triangle, std::uint32_t edge);
    bool WalkLoop(STriangle* start, std::uint32_t startEdge);
    bool Append(const NiPoint3* vertex);

    NiPointer<NiTriShape> m_spGeometry;
    std::vector<const NiPoint3*> m_kList;
    std::uint32_t m_uiListCapacity = 0;
    std::uint32_t m_uiPassStamp = 0;
    std::vector<STriangle> m_kTriangles;
    bool m_bCut = false;
};
